/*
 * Writes a 24-bit picture into an existing file as PNG, using WIC through COM. WritePngFile checks
 * the pixel count, enters a COM apartment, widens the path and hands over to Encode, which runs
 * the WIC objects in their required order: stream, encoder, frame, pixels, then the two commits. A
 * failure travels back as an HRESULT, and only WritePngFile turns it into words for why.
 */
#include "tools/PngFile.h"

#include <shlwapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdio>

using Microsoft::WRL::ComPtr;

namespace {

// CoUninitialize has to balance each successful CoInitializeEx, and S_FALSE (already initialised
// on this thread) counts as a success. A copy would balance it twice, so copying is deleted.
class ComApartment {
public:
    ComApartment() : m_result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(m_result))
            ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result;
};

std::string SystemMessage(DWORD code)
{
    char text[512] = {};
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                    sizeof text, nullptr);
    // System texts end in a line break; trimming it lets the message sit inside a caller's
    // one-line report.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
        text[--length] = '\0';
    if (length > 0)
        return text;
    char number[32];
    std::snprintf(number, sizeof number, "error 0x%08lx", static_cast<unsigned long>(code));
    return number;
}

std::string ResultMessage(HRESULT result)
{
    // A Win32 error wrapped in an HRESULT is unwrapped first: 0x80070002 has the Win32 facility
    // and code 2, so the text is that of error 2.
    if (HRESULT_FACILITY(result) == FACILITY_WIN32)
        return SystemMessage(HRESULT_CODE(result));
    return SystemMessage(static_cast<DWORD>(result));
}

std::wstring Wide(const std::string& text)
{
    // With -1 the length counts the closing zero: "a.png" gives 6, and the resize below drops it
    // to 5.
    int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length) - 1);
    return wide;
}

HRESULT Encode(const std::wstring& path, int width, int height, const std::vector<BYTE>& pixels)
{
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    if (FAILED(hr))
        return hr;
    // Only into the file that is there: a run that outlives its caller, who
    // took the file away, leaves nothing behind.
    ComPtr<IStream> stream;
    // Opening without create or truncate leaves old bytes in place, which is why the end of this
    // function cuts the file to size.
    if (FAILED(hr = ::SHCreateStreamOnFileEx(path.c_str(), STGM_WRITE | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL,
                                             FALSE, nullptr, &stream)))
        return hr;
    ComPtr<IWICBitmapEncoder> encoder;
    if (FAILED(hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)))
        return hr;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    if (FAILED(hr = encoder->CreateNewFrame(&frame, &options)) || FAILED(hr = frame->Initialize(options.Get())) ||
        FAILED(hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))))
        return hr;
    // The encoder answers with the format it will take; anything else would
    // need a conversion the picture does not want.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(hr = frame->SetPixelFormat(&format)))
        return hr;
    // SetPixelFormat writes the format it chose back into format, so success alone does not mean
    // that BGR was accepted.
    if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    // Rows are packed: a width of 5 gives 15 bytes, not rounded up to 16.
    const UINT stride = static_cast<UINT>(width) * 3;
    if (FAILED(hr = frame->WritePixels(static_cast<UINT>(height), stride, static_cast<UINT>(pixels.size()),
                                       const_cast<BYTE*>(pixels.data()))) ||
        FAILED(hr = frame->Commit()) || FAILED(hr = encoder->Commit()))
        return hr;
    // The picture is the whole file, whatever was there before.
    LARGE_INTEGER here = {};
    // A move by zero from the current position reports where the encoder stopped. If the old file
    // had 5000 bytes and the PNG took 3000, the file is cut to 3000.
    ULARGE_INTEGER end = {};
    if (FAILED(hr = stream->Seek(here, STREAM_SEEK_CUR, &end)))
        return hr;
    return stream->SetSize(end);
}

}  // namespace

bool WritePngFile(const char* path, int width, int height, const std::vector<BYTE>& pixels, std::string& why)
{
    // Encode passes the buffer's size on as it is, so it has to match here: 2 x 2 pixels need 12
    // bytes.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * 3) {
        why = "no picture to write";
        return false;
    }
    // Declared before the call to Encode, whose COM pointers are all released when it returns, so
    // the apartment outlives them.
    const ComApartment com;
    if (FAILED(com.Result())) {
        why = ResultMessage(com.Result());
        return false;
    }
    const HRESULT hr = Encode(Wide(path), width, height, pixels);
    if (FAILED(hr)) {
        why = ResultMessage(hr);
        return false;
    }
    return true;
}
