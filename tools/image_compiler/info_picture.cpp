// The info picture's facts: the upper banner, the board's groups, people and number under four rules,
// and the lower banner, rows 4-45 of the 50-row page.
#include "images/screen_tables.h"
#include "picture_facts.h"

const InfoFacts InfoPicture = {
    .stream = {.length = InfoImageLength,
               .opening = {15, 16, 24, 24, 24, 25, 47, 3, 95, 95, 95, 11, 95, 3, 95, 95, 24},
               .closing = {92, 47, 24, 24, 24, 24, 24, 24},
               .closingRow = 45,
               .closingColumn = 75,
               .rows = 50,
               .trailingNextRows = 6,
               .firstRow = 4,
               .lastRow = 45,
               .lastColumn = 79},

    .colours = {3, 11, 15, 1, 7, 4},
    .faces = {1, 2},  // ☺ ☻
    .blankRows = {13, 21, 25, 29, 34, 37},

    .rules = {{14, "headquarters"}, {22, "support"}, {26, "member"}, {30, "information"}},
    .ruleLine = 196,  // ─
    .ruleDash = '-',
    .ruleColour = 7,

    .textRows = {15, 16, 17, 18, 19, 20, 23, 24, 27, 28, 31, 32, 33, 35, 36},
    .textColour = 3,
    // The groups of which the board is world headquarters, as the status row names them.
    .letterSpaced = {{15, "plimt world headquarters"},
                     {16, "morbanta world headquarters"},
                     {17, "halcyrex world headquarters"}},
    .naming = {{18, "european", "the group of which the board is european headquarters"},
               {28, "development", "a development team"}},
    .listRows = {19, 20, 23, 24, 27},
    .listSeparator = " # ",
    .phoneRow = 33,
    .speedUnit = "bps",
    .sloganRow = 36,

    .upperFirstRow = 4,
    .upperLastRow = 12,
    .upperStrokes = {'_', '(', ')', '/', '\\', '|', 179},
    .strokeColours = {3, 11, 15},
    .upperDots = {',', '.', ':', ';', '`'},
    .dotColour = 1,
    .verticalLine = 179,  // │
    .upperTag = {.place = {11, 68, 71},
                 .what = "the artist's tag",
                 .alone = false,
                 .colour = 4,
                 .pattern = nullptr,
                 .spelt = nullptr},

    .lowerFirstRow = 38,
    .lowerLastRow = 45,
    .lowerColours = {15, 3, 11, 7},
    .faceFirstRow = 41,
    .faceLastRow = 42,
    .faceColour = 15,
    .facesLastColumn = 40,
    .wave = '~',
    .waveRow = 43,
    .waveColour = 15,
    .lowerTags = {{.place = {44, 4, 8}, .what = "the group's tag", .alone = true, .colour = 15, .pattern = nullptr, .spelt = nullptr},
                  {.place = {44, 55, 58}, .what = "the artist's tag", .alone = true, .colour = -1, .pattern = nullptr, .spelt = nullptr}},
};
