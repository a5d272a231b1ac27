#include "host/dos_output.h"

namespace host {

void DosOutput::write(int handle, std::string_view bytes) {
    if (handle != 1 && handle != 2) {
        return;
    }
    out_ << decoders_[static_cast<std::size_t>(handle - 1)].decode(bytes);
    out_.flush();
}

void DosOutput::finish() {
    for (ShiftJisDecoder& decoder : decoders_) {
        out_ << decoder.finish();
    }
    out_.flush();
}

} // namespace host
