// The private channel between tulo-run and the library in the program it runs
// (a socket the program inherits, named by TULO_RUN_FD). Every message is a
// frame: one byte that says what it is, four bytes of payload length (least
// significant first), then the payload. Nothing is ever matched as text, so
// no event of a script (a word such as "waiting" typed as keys) can pass for
// a message of the channel.
//
// tulo-run to the library:
//   Events  the next events of the script, one token per line
//   End     the script has no more events
//   Sync    the program is about to be stopped: keep the pictures and the
//           output now, answer Synced
//   ShotDone  the pictures of a Shot were written
// The library to tulo-run:
//   More     room for more events (the payload: how many, in decimal)
//   Fed      one more event of the script was played
//   Waiting  blocked for input, nothing left to play (pictures kept first)
//   Polling  polling for input, nothing left to play (pictures kept first)
//   Synced   the answer to Sync
//   Shot     take the pictures now, under the name in the payload; the
//            program waits for ShotDone
//
// The pictures themselves travel outside the channel: each window's visible
// page is copied into a file of the private picture directory,
// window-<id>.pixels (PixelsHeader, then width x height 0x00RRGGBB pixels,
// rows top to bottom), mapped by the program, so that tulo-run can read the
// last one after the program has gone, however it ended.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tulo::channel {

enum Frame : char {
    kEvents = 'E',
    kEnd = 'Z',
    kSync = 'S',
    kShotDone = 'D',
    kMore = 'M',
    kFed = 'F',
    kWaiting = 'W',
    kPolling = 'P',
    kSynced = 's',
    kShot = 'H',
};

// Payloads longer than this end the channel as broken.
inline constexpr std::uint32_t kMaxPayload = 1u << 24;

inline void AppendFrame(std::string& out, char type, std::string_view payload = {}) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    const char head[5] = {type, static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                          static_cast<char>(n >> 24)};
    out.append(head, sizeof head);
    out.append(payload);
}

// Collects bytes as they arrive and hands out whole frames.
class FrameReader {
  public:
    void Add(const char* data, std::size_t size) { buffer_.append(data, size); }
    // The next whole frame: 1 with type and payload set, 0 when none is whole
    // yet, -1 when the stream is broken (a length beyond kMaxPayload).
    int Next(char& type, std::string& payload) {
        if (buffer_.size() - at_ < 5) return Compact(), 0;
        const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data() + at_);
        const std::uint32_t n =
            p[1] | (std::uint32_t{p[2]} << 8) | (std::uint32_t{p[3]} << 16) | (std::uint32_t{p[4]} << 24);
        if (n > kMaxPayload) return -1;
        if (buffer_.size() - at_ - 5 < n) return Compact(), 0;
        type = static_cast<char>(p[0]);
        payload.assign(buffer_, at_ + 5, n);
        at_ += 5 + n;
        return 1;
    }

  private:
    void Compact() {
        buffer_.erase(0, at_);
        at_ = 0;
    }
    std::string buffer_;
    std::size_t at_ = 0;
};

// The head of a window-<id>.pixels file.
struct PixelsHeader {
    char magic[8];  // kPixelsMagic
    std::int32_t width;
    std::int32_t height;
    std::uint32_t kept;  // how many times a picture was copied in; 0: none yet
};
inline constexpr char kPixelsMagic[8] = {'T', 'U', 'L', 'O', 'P', 'I', 'X', '1'};

}  // namespace tulo::channel
