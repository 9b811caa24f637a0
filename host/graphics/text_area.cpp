#include "host/graphics/text_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// The cells' pixels given by the reported text area, or 0 where it is not the grid's rounded.
int FractionalPixels(int reported, int cells, int cell) {
  int difference = std::abs(reported - cells * cell);
  return reported > 0 && difference != 0 && 2 * difference <= cells ? reported : 0;
}

int CellStart(int index, int pixels, int cells) {
  if (index >= cells) return pixels;
  return int(std::floor(double(index) * (double(pixels) / double(cells))));
}

int CellAt(int pixel, int pixels, int cells) {
  int cell = std::clamp(int(int64_t(pixel) * cells / std::max(pixels, 1)), 0, cells - 1);
  while (cell > 0 && CellStart(cell, pixels, cells) > pixel) --cell;
  while (cell + 1 < cells && CellStart(cell + 1, pixels, cells) <= pixel) ++cell;
  return cell;
}

}  // namespace

std::string SizesPastDisplays(int columns, int rows, int cellWidth, int cellHeight, int pixelWidth, int pixelHeight) {
  auto size = [](int64_t width, int64_t height) { return std::to_string(width) + "x" + std::to_string(height); };
  if (pixelWidth > MaxAreaPixels || pixelHeight > MaxAreaPixels)
    return "a text area of " + size(pixelWidth, pixelHeight) + " pixels, more than a display has (" +
           std::to_string(MaxAreaPixels) + " a side at most)";
  if (cellWidth > MaxCellPixels || cellHeight > MaxCellPixels)
    return "cells of " + size(cellWidth, cellHeight) + " pixels, more than a display's (" +
           std::to_string(MaxCellPixels) + " a side at most)";
  int64_t width = int64_t(std::max(columns, 0)) * cellWidth, height = int64_t(std::max(rows, 0)) * cellHeight;
  if (width > MaxAreaPixels || height > MaxAreaPixels)
    return size(columns, rows) + " cells of " + size(cellWidth, cellHeight) + " pixels, a text area of " +
           size(width, height) + ", more than a display has (" + std::to_string(MaxAreaPixels) + " a side at most)";
  return std::string();
}

TextArea TextAreaOf(int columns, int rows, int cellWidth, int cellHeight, int pixelWidth, int pixelHeight) {
  TextArea area;
  if (columns <= 0 || rows <= 0) return area;
  area.columns = columns;
  area.rows = rows;
  area.cellWidth = cellWidth > 0 ? cellWidth : (pixelWidth > 0 ? pixelWidth / columns : 0);
  area.cellHeight = cellHeight > 0 ? cellHeight : (pixelHeight > 0 ? pixelHeight / rows : 0);
  return area;
}

TextArea WithReportedPixels(TextArea area, int reportedWidth, int reportedHeight) {
  if (!area.Usable()) return area;
  area.width = FractionalPixels(reportedWidth, area.columns, area.cellWidth);
  area.height = FractionalPixels(reportedHeight, area.rows, area.cellHeight);
  return area;
}

int TextArea::ColumnX(int column) const { return CellStart(column, Width(), columns); }
int TextArea::RowY(int row) const { return CellStart(row, Height(), rows); }
int TextArea::ColumnAt(int x) const { return CellAt(x, Width(), columns); }
int TextArea::RowAt(int y) const { return CellAt(y, Height(), rows); }
