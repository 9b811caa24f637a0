#include "host/graphics/text_area.h"

TextArea TextAreaOf(int columns, int rows, int cellWidth, int cellHeight, int pixelWidth, int pixelHeight) {
  TextArea area;
  if (columns <= 0 || rows <= 0) return area;
  area.columns = columns;
  area.rows = rows;
  area.cellWidth = cellWidth > 0 ? cellWidth : (pixelWidth > 0 ? pixelWidth / columns : 0);
  area.cellHeight = cellHeight > 0 ? cellHeight : (pixelHeight > 0 ? pixelHeight / rows : 0);
  return area;
}
