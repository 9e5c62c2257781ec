// Event scripts: reading a script of events (key names, text, clicks,
// moves, drags, pauses, shots) into the events that are played. The language
// is described in tulo_automation.h. Nothing here touches a window, so that
// tulo-run reads scripts with this file alone. (Playing them:
// automation_events.cpp.)
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "automation_internal.h"
#include "plat/windowing.h"

using namespace plat;

namespace tulo::automation {
namespace {

struct NamedKey {
    const char* name;
    UINT key;
    const char* text;  // typed with it
    bool numLock;
};

// Names as the X keyboard calls its keys (what xdotool takes), with a few
// common spellings beside them. Compared without regard to case.
constexpr NamedKey kNamedKeys[] = {
    {"Return", VK_RETURN, nullptr, true},
    {"Enter", VK_RETURN, nullptr, true},
    {"KP_Enter", VK_RETURN, nullptr, true},
    {"Escape", VK_ESCAPE, nullptr, true},
    {"Esc", VK_ESCAPE, nullptr, true},
    {"BackSpace", VK_BACK, nullptr, true},
    {"Tab", VK_TAB, nullptr, true},
    {"space", VK_SPACE, " ", true},
    {"Up", VK_UP, nullptr, true},
    {"Down", VK_DOWN, nullptr, true},
    {"Left", VK_LEFT, nullptr, true},
    {"Right", VK_RIGHT, nullptr, true},
    {"Home", VK_HOME, nullptr, true},
    {"End", VK_END, nullptr, true},
    {"Prior", VK_PRIOR, nullptr, true},
    {"Page_Up", VK_PRIOR, nullptr, true},
    {"PageUp", VK_PRIOR, nullptr, true},
    {"Next", VK_NEXT, nullptr, true},
    {"Page_Down", VK_NEXT, nullptr, true},
    {"PageDown", VK_NEXT, nullptr, true},
    {"Insert", VK_INSERT, nullptr, true},
    {"Delete", VK_DELETE, nullptr, true},
    {"KP_0", VK_NUMPAD0, "0", true},
    {"KP_1", VK_NUMPAD0 + 1, "1", true},
    {"KP_2", VK_NUMPAD0 + 2, "2", true},
    {"KP_3", VK_NUMPAD0 + 3, "3", true},
    {"KP_4", VK_NUMPAD0 + 4, "4", true},
    {"KP_5", VK_NUMPAD0 + 5, "5", true},
    {"KP_6", VK_NUMPAD0 + 6, "6", true},
    {"KP_7", VK_NUMPAD0 + 7, "7", true},
    {"KP_8", VK_NUMPAD0 + 8, "8", true},
    {"KP_9", VK_NUMPAD0 + 9, "9", true},
    {"KP_Decimal", VK_DECIMAL, ".", true},
    // The keypad with Num Lock off.
    {"KP_Insert", VK_NUMPAD0, nullptr, false},
    {"KP_End", VK_NUMPAD0 + 1, nullptr, false},
    {"KP_Down", VK_NUMPAD0 + 2, nullptr, false},
    {"KP_Next", VK_NUMPAD0 + 3, nullptr, false},
    {"KP_Page_Down", VK_NUMPAD0 + 3, nullptr, false},
    {"KP_Left", VK_NUMPAD0 + 4, nullptr, false},
    {"KP_Begin", VK_NUMPAD0 + 5, nullptr, false},
    {"KP_Right", VK_NUMPAD0 + 6, nullptr, false},
    {"KP_Home", VK_NUMPAD0 + 7, nullptr, false},
    {"KP_Up", VK_NUMPAD0 + 8, nullptr, false},
    {"KP_Prior", VK_NUMPAD0 + 9, nullptr, false},
    {"KP_Page_Up", VK_NUMPAD0 + 9, nullptr, false},
    {"KP_Delete", VK_DECIMAL, nullptr, false},
    {"KP_Add", VK_ADD, "+", true},
    {"KP_Subtract", VK_SUBTRACT, "-", true},
    {"KP_Multiply", VK_MULTIPLY, "*", true},
    {"KP_Divide", VK_DIVIDE, "/", true},
};

struct Modifier {
    const char* name;
    UINT key;
};
constexpr Modifier kModifiers[] = {
    {"ctrl", VK_LCONTROL}, {"control", VK_LCONTROL}, {"shift", VK_LSHIFT}, {"alt", VK_LMENU}};

bool SameName(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

// Length of the UTF-8 character `s` starts with, or 0 when s is not exactly one character.
std::size_t OneCharacter(const std::string& s) {
    if (s.empty()) return 0;
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (n != s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
    }
    return n;
}

// The sign a key types with Shift on the US layout; c itself for any other.
char Shifted(char c) {
    static constexpr char kPlain[] = "1234567890-=[]\\;',./`";
    static constexpr char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    const char* at = c != '\0' ? std::strchr(kPlain, c) : nullptr;
    return at != nullptr ? kShifted[at - kPlain] : c;
}

bool ParseKey(const std::string& name, Event& e) {
    e.kind = Event::Key;
    // Modifiers first: "ctrl+c", "shift+Tab", "alt+x" (a lone "+" is the plus key).
    std::string rest = name;
    for (std::size_t plus; rest.size() > 1 && (plus = rest.find('+', 1)) != std::string::npos;) {
        const std::string modifier = rest.substr(0, plus);
        const Modifier* found = nullptr;
        for (const Modifier& m : kModifiers) {
            if (SameName(modifier, m.name)) found = &m;
        }
        if (found == nullptr) return false;
        e.modifiers.push_back(found->key);
        rest = rest.substr(plus + 1);
    }
    if (rest.empty()) return false;
    for (const NamedKey& k : kNamedKeys) {
        if (SameName(rest, k.name)) {
            e.key = k.key;
            e.text = k.text ? k.text : "";
            e.numLock = k.numLock;
            return true;
        }
    }
    if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f')) {
        char* end = nullptr;
        const long n = std::strtol(rest.c_str() + 1, &end, 10);
        if (*end == '\0' && n >= 1 && n <= 12 && std::isdigit(static_cast<unsigned char>(rest[1]))) {
            e.key = VK_F1 + static_cast<UINT>(n - 1);
            return true;
        }
    }
    if (OneCharacter(rest) == 0) return false;
    const char c = rest[0];
    const bool controlHeld = std::find(e.modifiers.begin(), e.modifiers.end(), VK_LCONTROL) != e.modifiers.end();
    const bool shiftHeld = std::find(e.modifiers.begin(), e.modifiers.end(), VK_LSHIFT) != e.modifiers.end();
    if (std::isalpha(static_cast<unsigned char>(c)) && rest.size() == 1) {
        e.key = static_cast<UINT>(std::toupper(static_cast<unsigned char>(c)));
        // An upper-case letter is typed with Shift, as a user would; with
        // Shift held, a letter types its capital.
        if (std::isupper(static_cast<unsigned char>(c))) {
            e.modifiers.push_back(VK_LSHIFT);
        } else if (shiftHeld) {
            rest[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // With Control the key makes its control character itself.
        e.text = controlHeld ? "" : rest;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && rest.size() == 1) {
        e.key = static_cast<UINT>(c);
        e.text = shiftHeld ? std::string(1, Shifted(c)) : rest;
    } else if (shiftHeld && rest.size() == 1 && Shifted(c) != c) {
        e.key = 0;
        e.text = std::string(1, Shifted(c));
    } else {
        e.key = 0;  // typed without a key of its own
        e.text = rest;
    }
    return true;
}

// "X,Y" or, for `count` 4, "X1,Y1,X2,Y2".
bool ParseNumbers(const std::string& s, int* out, int count) {
    const char* p = s.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || v < -32768 || v > 32767) return false;
        out[i] = static_cast<int>(v);
        p = end;
        if (i + 1 < count) {
            if (*p != ',') return false;
            ++p;
        }
    }
    return *p == '\0';
}

bool ParseToken(const std::string& token, Event& e, std::vector<Event>& events) {
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos || colon == 0 || OneCharacter(token) != 0) return ParseKey(token, e);
    const std::string verb = token.substr(0, colon);
    const std::string arg = token.substr(colon + 1);
    int n[4];
    if (SameName(verb, "key")) return ParseKey(arg, e);
    if (SameName(verb, "text")) {
        e.kind = Event::Text;
        e.text = arg;
        return !arg.empty();
    }
    if (SameName(verb, "wait")) {
        char* end = nullptr;
        const long ms = std::strtol(arg.c_str(), &end, 10);
        e.kind = Event::Wait;
        e.milliseconds = static_cast<int>(ms);
        return !arg.empty() && *end == '\0' && ms >= 0 && ms <= 3600000;
    }
    if (SameName(verb, "move") || SameName(verb, "click") || SameName(verb, "rclick") || SameName(verb, "mclick") ||
        SameName(verb, "dblclick")) {
        if (!ParseNumbers(arg, n, 2)) return false;
        e.x = n[0];
        e.y = n[1];
        e.kind = SameName(verb, "move") ? Event::Move : SameName(verb, "dblclick") ? Event::DoubleClick : Event::Click;
        e.button = SameName(verb, "rclick") ? 1 : SameName(verb, "mclick") ? 2 : 0;
        return true;
    }
    if (SameName(verb, "drag")) {
        // The press, the pointer passing on the way as a hand moves it, the
        // release: each its own event, played at a wait of its own.
        if (!ParseNumbers(arg, n, 4)) return false;
        Event part;
        part.last = false;
        part.kind = Event::Press;
        part.x = n[0];
        part.y = n[1];
        events.push_back(part);
        const int steps = std::clamp(std::max(std::abs(n[2] - n[0]), std::abs(n[3] - n[1])) / 8, 1, 16);
        for (int i = 1; i <= steps; ++i) {
            part.kind = Event::Move;
            part.x = n[0] + (n[2] - n[0]) * i / steps;
            part.y = n[1] + (n[3] - n[1]) * i / steps;
            events.push_back(part);
        }
        e.kind = Event::Release;
        e.x = n[2];
        e.y = n[3];
        return true;
    }
    if (SameName(verb, "shot")) {
        e.kind = Event::Shot;
        e.text = arg;
        return arg.size() > 4 && strcasecmp(arg.c_str() + arg.size() - 4, ".png") == 0;
    }
    return false;
}

}  // namespace

bool ParseEvent(const std::string& word, std::vector<Event>& events) {
    const std::size_t before = events.size();
    Event e;
    if (!ParseToken(word, e, events)) {
        events.resize(before);
        return false;
    }
    events.push_back(std::move(e));
    return true;
}

bool ParseEvents(const char* script, std::vector<Event>& events, std::string& error) {
    std::vector<Event> parsed;
    std::istringstream in(script != nullptr ? script : "");
    for (std::string token; in >> token;) {
        if (!ParseEvent(token, parsed)) {
            error = "cannot read \"" + token + "\"";
            return false;
        }
    }
    events.insert(events.end(), parsed.begin(), parsed.end());
    return true;
}

std::vector<std::string> KeyNames() {
    std::vector<std::string> names;
    for (const NamedKey& k : kNamedKeys) names.push_back(k.name);
    return names;
}

}  // namespace tulo::automation
