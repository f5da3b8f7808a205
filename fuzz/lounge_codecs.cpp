// The digit and shift codecs on text from the wire and from files. Decoding anything
// must not fail; text the digit codec carries reads back equal after encoding, and the
// shift codec's decode undoes its encode. The colour and number helpers take the same
// bytes.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "lounge/TextCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::string_view text = input.rest();

    (void)lounge::passdec2(text);
    (void)lounge::passdec(text);
    (void)lounge::HexToDec(text);
    (void)lounge::StrToColor(text);
    (void)lounge::spacestrip(text);
    (void)lounge::reverseip(text);
    (void)lounge::numbercheck(text);

    if (text.size() <= lounge::kDigitCodecMaxLength) {
        if (lounge::passdec2(lounge::passenc(text)) != text)
            std::abort();
    } else {
        try {
            (void)lounge::passenc(text);
            std::abort();  // longer text must be refused, not cut
        } catch (const lounge::CodecError&) {
        }
    }
    if (lounge::passdec(lounge::passenc2(text)) != text)
        std::abort();
    return 0;
}
