// The title picture's facts: the logo over the heart, rows 2-22 of the 25-row page under the headline.
#include "images/screen_tables.h"
#include "picture_facts.h"

const TitleFacts TitlePicture = {
    .stream = {.length = TitleImageLength,
               .opening = {15, 16, 24, 25, 44, 7, 95, 24, 25, 17, 95},
               .closing = {12, 192, 193, 217, 4, 96, 24, 24},
               .closingRow = 22,
               .closingColumn = 25,
               .rows = 23,
               .trailingNextRows = 2,
               .firstRow = 2,
               .lastRow = 22,
               .lastColumn = 74},

    .logoLastRow = 18,
    .logoFirstColumn = 6,
    .logoLastColumn = 74,
    .body = '$',
    .bodyLowPercent = 45,
    .bodyHighPercent = 55,
    .bodyColour = 15,
    .strokes = {',', '.', '/', '\\', 'y', 'P', '?', '^', '"', '\'', ';', 'l', '!', '%', '*', 'b', 'd', '_', '`'},
    .corners = {191, 192, 193, 217, 218},  // ┐ └ ┴ ┘ ┌, the small curves
    .once = 253,                           // ²
    .colours = {15, 7, 13, 5},
    .highlightColours = {14, 3},
    .highlightRows = {6, 16, 17},
    .mostHighlights = 12,

    .tag = {.place = {18, 57, 59},
            .what = "the artist's tag",
            .alone = true,
            .colour = 8,
            .pattern = "aa.",
            .spelt = "two lower-case letters and a full stop"},

    .heart = {19, 22, 22, 30},
    .heartColour = 12,
    .heartShade = 4,

    .strayColours = {7, 13, 5},
    .mostStrays = 12,
};
