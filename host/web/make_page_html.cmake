# Writes the page's index.html from its template: the board's name and number in its title and in
# the line of what it is (the number as the program shows it, from app/board_phone.h), and its link
# preview (Open Graph). A preview's picture needs the page's whole address, which only whoever puts
# the page up knows: given PAGE_URL (the address of the folder it is put up in, ending in /), the
# preview names the title screen beside it (poster.png) by its whole address; without it, the
# preview has a title and a description and no picture, rather than an address most sites that
# show previews would not follow.
#   cmake -DTEMPLATE=index.html.in -DPHONE_HEADER=app/board_phone.h [-DPAGE_URL=https://host/path/]
#         -DOUTPUT=index.html -P make_page_html.cmake
file(STRINGS ${PHONE_HEADER} phone_line REGEX "^#define BOARD_PHONE_TEXT ")
if(NOT phone_line MATCHES "^#define BOARD_PHONE_TEXT \"([^\"<>&]+)\"$")
  message(FATAL_ERROR "${PHONE_HEADER}: no #define BOARD_PHONE_TEXT \"number\"")
endif()
set(BOARD_PHONE ${CMAKE_MATCH_1})
set(BOARD_NAME quorvale)

set(PAGE_TITLE "${BOARD_NAME} BBS, ${BOARD_PHONE}: the board's advertisement on a PC in your browser")
set(description_text "The advertisement of ${BOARD_NAME}, a dial-up bulletin board at @number@: the DOS program, with its pictures and its sound, played on a PC in the page.")
string(REPLACE "@number@" "${BOARD_PHONE}" PAGE_DESCRIPTION "${description_text}")
# On the page, the number is kept on one line.
string(REPLACE "@number@" "<span class=\"number\">${BOARD_PHONE}</span>" PAGE_DESCRIPTION_HTML "${description_text}")
set(POSTER_WORDS "${BOARD_NAME}'s title screen, dimmed under the start control")

set(PAGE_PREVIEW_PICTURE "")
if(PAGE_URL)
  # Written into the page's attributes as it is, so only a plain address passes: no quotes, no
  # markup, no query or fragment.
  if(NOT PAGE_URL MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%/-]*)?/$")
    message(FATAL_ERROR "QUORVALE_PAGE_URL \"${PAGE_URL}\" is no address of a folder the page can be put up in: http:// or https://, a host, a path of letters, digits and ._~%/- ending in /")
  endif()
  string(CONCAT PAGE_PREVIEW_PICTURE
    "<meta property=\"og:url\" content=\"${PAGE_URL}\">\n"
    "<meta property=\"og:image\" content=\"${PAGE_URL}poster.png\">\n"
    "<meta property=\"og:image:type\" content=\"image/png\">\n"
    "<meta property=\"og:image:width\" content=\"720\">\n"
    "<meta property=\"og:image:height\" content=\"400\">\n"
    "<meta property=\"og:image:alt\" content=\"${BOARD_NAME}'s title screen\">\n"
    "<meta name=\"twitter:card\" content=\"summary_large_image\">\n")
endif()

configure_file(${TEMPLATE} ${OUTPUT}.part @ONLY)
file(RENAME ${OUTPUT}.part ${OUTPUT})
