// The font ROM image tools/romgen wrote at build time, linked in byte for
// byte so that a run needs no font file. FONT_ROM_IMAGE names the file.
    .section .rodata
    .balign 16
    .global mojistamp_font_rom
    .type mojistamp_font_rom, @object
mojistamp_font_rom:
    .incbin FONT_ROM_IMAGE
    .size mojistamp_font_rom, . - mojistamp_font_rom
    .section .note.GNU-stack, "", @progbits
