/* The flat .COM image. DOS loads the file at offset 100h of the program's segment, after its PSP,
 * and every segment register starts at that segment: code, read-only data and the program's state
 * follow each other from 100h in one 64 KiB segment, with the stacks above them in memory only.
 * Every input section must be named here: --orphan-handling=error stops the link at any other, and
 * the link fails when the image and its stacks do not fit. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(Start)

HandlerStackBytes = 1024;
MainStackBytes = 16384;

SECTIONS
{
  . = 0x100;
  .text : {
    *(.text.start)
    *(.text .text.*)
  }
  .rodata : {
    *(.rodata.start)
    *(.rodata .rodata.*)
  }
  /* Values that change while the program runs: in the file, so that each load starts afresh. */
  .state : {
    *(quorvale_state)
  }
  ImageEnd = .;

  .stacks (NOLOAD) : ALIGN(16) {
    HandlerStackBottom = .;
    . += HandlerStackBytes;
    HandlerStackTop = .;
    . += MainStackBytes;
    MainStackTop = .;
  }
  ProgramEnd = .;
  ProgramParagraphs = (ProgramEnd + 15) / 16;
  ProgramKiB = (ProgramEnd + 1023) / 1024;

  /* What ld makes itself for position-independent code, and changing values outside the state:
   * none may hold anything. */
  .got : { *(.got) *(.got.plt) *(.igot.plt) }
  .plt : { *(.plt) *(.iplt) *(.plt.got) }
  .rel : { *(.rel.*) *(.rela.*) }
  .data : { *(.data .data.*) }
  .bss : { *(.bss .bss.*) *(COMMON) }
  .ctors : { *(.init_array .init_array.* .ctors .ctors.* .fini_array .fini_array.* .dtors .dtors.*) }

  .debug_info 0 : { *(.debug_info) }
  .debug_abbrev 0 : { *(.debug_abbrev) }
  .debug_line 0 : { *(.debug_line) }
  .debug_line_str 0 : { *(.debug_line_str) }
  .debug_str 0 : { *(.debug_str) }
  .debug_aranges 0 : { *(.debug_aranges) }
  .debug_rnglists 0 : { *(.debug_rnglists) }
  .debug_loclists 0 : { *(.debug_loclists) }
  .debug_frame 0 : { *(.debug_frame) }
  .symtab 0 : { *(.symtab) }
  .strtab 0 : { *(.strtab) }
  .shstrtab 0 : { *(.shstrtab) }

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.got) == 0 && SIZEOF(.plt) == 0 && SIZEOF(.rel) == 0,
       "the image needs relocations at load time: compile with -fno-pic -fno-pie")
ASSERT(SIZEOF(.data) == 0, "a changing value outside quorvale_state: mark it PROGRAM_STATE")
ASSERT(SIZEOF(.bss) == 0, "a changing value outside quorvale_state: mark it PROGRAM_STATE")
ASSERT(SIZEOF(.ctors) == 0, "a static constructor or destructor: a .COM runs none")
ASSERT(MainStackTop <= 0xFFF0, "the image and its stacks do not fit in one 64 KiB segment")
ASSERT(ImageEnd - 0x100 <= 65278, "the image is too large for a .COM file")
