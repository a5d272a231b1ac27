#include "host/dos_output.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(DosOutput, ShiftJisBecomesUtf8EvenWhenACharacterIsSplitBetweenWrites) {
    std::ostringstream out;
    host::DosOutput dos(out);
    dos.write(1, "\x83\x7D\x83"); // マ and the lead byte of ウ
    dos.write(2, "A");            // the other handle has its own decoding
    dos.write(1, "\x45\xB1");     // ウ, then the half-width ｱ
    dos.finish();
    EXPECT_EQ(out.str(), "マAウｱ");
}

TEST(DosOutput, TheConsolesEscapeSequencesPassThrough) {
    std::ostringstream out;
    host::DosOutput dos(out);
    dos.write(2, "\x1B[>1l");
    dos.write(1, "\x1B[0;33m\x95\xB6\x1B[m\r\n");
    dos.finish();
    EXPECT_EQ(out.str(), "\x1B[>1l\x1B[0;33m文\x1B[m\r\n");
}

TEST(DosOutput, BytesThatBeginNoCharacterShowAsReplacements) {
    std::ostringstream out;
    host::DosOutput dos(out);
    dos.write(1, "\x80x\x81");
    dos.finish();
    EXPECT_EQ(out.str(), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

} // namespace
