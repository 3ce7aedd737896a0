/*
 * Keeps a list of named console entries and draws it as an immediate-mode overlay that is opened
 * by releases in the screen corners. Update counts those releases and SetCheatCodeState moves
 * between hidden, password and list, switching the game's own input off while the overlay is up.
 * OnGUI then draws the current state on every GUI pass. Entries come from the built-ins, from
 * callers, and from the shared ConsoleEntries, which are mirrored whenever their revision changes.
 * Callbacks receive the entry itself, so they can read its typed values and rename its button. The
 * button text doubles as the key by which an entry is found, replaced and removed.
 */
#include "modules/CheatCode.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Checked.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GuiPasses.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"
#include "engine/world/PointerEvents.h"
#include "framework/ConsoleEntries.h"
#include "modules/ModuleController.h"

namespace _TarnModules {

using engine::Color;
using engine::Rect;
using engine::Vector2;
using field_detail::Lower;
using field_detail::Trim;

namespace {
// Runs an entry's callback; a bad input (a parse error) is logged and changes nothing.
void RunAction(CheatCodeParam& p) {
    if (!p.action) return;
    try {
        p.action(p);
    } catch (const std::exception& e) {
        // The message uses the text the button has when the error is caught, which the callback
        // may have changed.
        engine::Log::Error("Cheat \"" + p.buttonText + "\": " + e.what());
    }
}
std::string VerboseText(int v) { return "Mediation Verbose Log: " + std::to_string(v); }
}  // namespace

// Adding under a name already in the list replaces that entry, and the new one goes to the end.
// The returned reference points into a shared_ptr, so later growth of the list does not move it,
// but it dangles once the entry is removed and nobody else holds it.
CheatCodeParam& CheatCode::AddCheatCode(CheatCodeType type, const std::string& buttonText) {
    RemoveCheatCodeButtonByName(buttonText);
    auto p = std::make_shared<CheatCodeParam>();
    p->type = type;
    p->buttonText = buttonText;
    m_CheatCodeParamList.push_back(p);
    return *p;
}

void CheatCode::AddCheatCodeButton(const std::string& buttonText, std::function<void(CheatCodeParam&)> onClick) {
    AddCheatCode(CheatCodeType::Button, buttonText).action = std::move(onClick);
}

// The given values are the starting text of the fields. DrawList edits them in place, so the
// callback finds the typed text in p.inputParams, unparsed.
void CheatCode::AddCheatCodeButtonWithInput(const std::string& buttonText,
                                            std::function<void(CheatCodeParam&)> onClick,
                                            std::vector<InputParam> inputParams) {
    CheatCodeParam& p = AddCheatCode(CheatCodeType::ButtonWithInputText, buttonText);
    p.action = std::move(onClick);
    p.inputParams = std::move(inputParams);
}

// defaultValue is an index into options and is stored unchecked; DrawList shows a blank button
// while it is out of range.
void CheatCode::AddCheatCodeButtonWithDropdown(const std::string& buttonText,
                                               std::function<void(CheatCodeParam&)> onClick,
                                               std::vector<std::string> options, int defaultValue) {
    CheatCodeParam& p = AddCheatCode(CheatCodeType::ButtonWithDropdown, buttonText);
    p.action = std::move(onClick);
    p.dropdownParam.options = std::move(options);
    p.dropdownParam.value = defaultValue;
}

// Matches the text as it stands now, so an entry that renames itself (as the FPS one does) is no
// longer found under its former name. Returns null when nothing matches.
CheatCodeParam* CheatCode::GetCheatCodeParam(const std::string& buttonText) {
    for (auto& p : m_CheatCodeParamList)
        if (p->buttonText == buttonText) return p.get();
    return nullptr;
}

void CheatCode::RemoveCheatCodeButtonByName(const std::string& buttonText) {
    std::erase_if(m_CheatCodeParamList, [&](const auto& p) { return p->buttonText == buttonText; });
}

// Moves the entries of one group out of the list, or puts them back. Returns true when they were
// put back, and false when they were taken out or when none matched. Entries put back go to the
// end, not to their former places.
bool CheatCode::ToggleClassParam(const std::string& className) {
    auto& hidden = dictionaryCheatCodeFromObject[className];
    if (!hidden.empty()) {
        m_CheatCodeParamList.insert(m_CheatCodeParamList.end(), hidden.begin(), hidden.end());
        hidden.clear();
        return true;
    }
    // The slash keeps group names apart: "Level" takes "Level/Skip" but leaves "Levels/Skip".
    std::string prefix = className + "/";
    for (auto& p : m_CheatCodeParamList)
        if (p->buttonText.starts_with(prefix)) hidden.push_back(p);
    std::erase_if(m_CheatCodeParamList, [&](const auto& p) { return p->buttonText.starts_with(prefix); });
    return false;
}

void CheatCode::Notify(const std::vector<std::function<void()>>& list) {
    auto copy = list;  // a listener may add listeners
    for (auto& f : copy)
        if (f) f();
}

// The new state is stored before any listener runs. Setting Hide restores input and reports a
// close even if the console was hidden already, whereas the open listeners run just on leaving
// Hide, so going from the password to the list does not report a second opening.
void CheatCode::SetCheatCodeState(ShowCheatCodeState state) {
    ShowCheatCodeState previous = m_ShowCheatCodeState;
    m_ShowCheatCodeState = state;
    Notify(onCheatCodeStateChange);
    if (state == ShowCheatCodeState::Hide) {
        ToggleEventSystem(true);
        Notify(onCheatCodeClose);
    }
    if (state != previous && previous == ShowCheatCodeState::Hide) {
        haveOpenedCheatCode = true;
        ToggleEventSystem(false);
        Notify(onCheatCodeOpen);
    }
}

// toggle is true while the game should get input. capturePointer goes the opposite way, so the GUI
// passes claim the pointer exactly while the game does not.
void CheatCode::ToggleEventSystem(bool toggle) {
    if (engine::EventSystem* es = engine::EventSystem::current()) es->set_enabled(toggle);
    // Taps on the play field go through the pointer events; they stop under the console too.
    if (engine::Runtime* rt = engine::Runtime::Current()) {
        rt->Service<engine::PointerEventSystem>().enabled = toggle;
        rt->Service<engine::GuiPasses>().capturePointer = !toggle;
    }
}

// y grows upwards here. On a 1000 x 2000 screen a release at (150, 1700) is in the top left
// corner, since 150 < 200 and 1700 > 1600. A release outside the corners enabled in
// positionActivate starts the count again; the counted releases may fall in different enabled
// corners.
void CheatCode::OnPointerRelease(Vector2 pos, Vector2 screen) {
    int corner = 0;
    bool left = pos.x < 0.2f * screen.x, right = pos.x > 0.8f * screen.x;
    bool bottom = pos.y < 0.2f * screen.y, top = pos.y > 0.8f * screen.y;
    if (left && top) corner = TopLeft;
    else if (right && top) corner = TopRight;
    else if (left && bottom) corner = BotLeft;
    else if (right && bottom) corner = BotRight;
    if (!corner || !(positionActivate & corner)) {
        m_TestIndex = 0;
        return;
    }
    // n is the count before this release, so 2 means the third in a row and 7 the eighth. The
    // third opens the list in the editor or once the password has been entered; otherwise counting
    // goes on to the eighth, which asks for the password.
    int n = m_TestIndex++;
    bool trusted = m_HaveInputPassword || engine::Application::isEditor();
    if (n == 2 && trusted) {
        m_TestIndex = 0;
        SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    } else if (n == 7) {
        m_TestIndex = 0;
        SetCheatCodeState(trusted ? ShowCheatCodeState::ShowCheatCode : ShowCheatCodeState::ShowPasswordInput);
    }
}

void CheatCode::RegisterBuiltIns() {
    AddCheatCodeButton("Show Reporter", [this](CheatCodeParam&) {
        if (showReporter) showReporter();
        SetCheatCodeState(ShowCheatCodeState::Hide);
    });
    AddCheatCodeButton("Show FPS", [this](CheatCodeParam& p) {
        if (!fpsOverlay) return;
        // Reads the overlay's own active flag instead of keeping a copy, so the button follows
        // changes made elsewhere.
        bool on = !fpsOverlay->ownActive();
        fpsOverlay->SetActive(on);
        p.buttonText = on ? "Hide FPS" : "Show FPS";
    });
    AddCheatCodeButton("Toggle Debug Log", [](CheatCodeParam& p) {
        bool all = !engine::Log::ShowAll();
        engine::Log::SetShowAll(all);
        p.buttonText = std::string("Debug Log: ") + (all ? "enabled" : "disabled");
        engine::Prefs::SetInt(ModuleController::LOG_ENABLED_KEY, all ? 1 : 0);
    });
    AddCheatCodeButtonWithInput("Time Scale", [](CheatCodeParam& p) {
        // Not a finite number throws (logged, the scale stays); a number is clamped to what the
        // frame loop can run.
        const double scale = field_detail::ParseNumber<double>(p.inputParams.at(0).value);
        engine::Time::set_timeScale(engine::Checked<float>(scale, 0.0f, engine::Runtime::kMaxTimeScale,
                                                           engine::Time::timeScale(), "Time Scale"));
    }, {InputParam{"", "2"}});
    AddCheatCodeButton(VerboseText(engine::Prefs::GetInt(MEDIATION_VERBOSE_LOGGING, 0)), [](CheatCodeParam& p) {
        // Any stored value other than 0 counts as on and becomes 0.
        int v = engine::Prefs::GetInt(MEDIATION_VERBOSE_LOGGING, 0) == 0 ? 1 : 0;
        engine::Prefs::SetInt(MEDIATION_VERBOSE_LOGGING, v);
        p.buttonText = VerboseText(v);
    });
    // Both hooks must be set and the first must return true; otherwise a log line is the whole
    // effect.
    AddCheatCodeButton("Ad Mediation Debugger", [this](CheatCodeParam&) {
        if (isMediationInitialized && isMediationInitialized() && openMediationDebugger) openMediationDebugger();
        else engine::Log::Info("Ad Mediation Debugger: the ad-mediation SDK is not initialised");
    });
}

// Mirrors the shared entries into the list. It runs on every GUI pass while the console is shown,
// so an unchanged revision returns at once.
void CheatCode::SyncSharedEntries() {
    const Tarn::ConsoleEntries& shared = Tarn::ConsoleEntries::Shared();
    if (shared.revision() == m_SharedRevision) return;
    m_SharedRevision = shared.revision();
    std::vector<std::string> names;
    for (const Tarn::ConsoleEntry& e : shared.entries()) {
        names.push_back(e.name);
        CheatCodeParam* p = GetCheatCodeParam(e.name);
        // A name counts as known if an earlier sync added it. An entry of the same name from
        // elsewhere, such as a built-in, is replaced by the shared one.
        bool known = p && std::find(m_SharedNames.begin(), m_SharedNames.end(), e.name) != m_SharedNames.end();
        CheatCodeType type = e.argument == Tarn::ConsoleArgument::Text     ? CheatCodeType::ButtonWithInputText
                             : e.argument == Tarn::ConsoleArgument::Choice ? CheatCodeType::ButtonWithDropdown
                                                                           : CheatCodeType::Button;
        // Reusing a known entry of the same type keeps its place in the list and whether its
        // dropdown is open. When the type differs it is built anew and goes to the end.
        if (!known || p->type != type) p = &AddCheatCode(type, e.name);
        // The callbacks capture a copy of the name and look the entry up when pressed, so they
        // hold no reference into the shared list.
        std::string name = e.name;
        if (type == CheatCodeType::ButtonWithInputText) {
            if (p->inputParams.empty()) p->inputParams.push_back({"", ""});
            // A new revision overwrites text typed but not yet run.
            p->inputParams[0].value = e.input;
            p->action = [name](CheatCodeParam& c) { Tarn::ConsoleEntries::Shared().Run(name, c.inputParams.at(0).value); };
        } else if (type == CheatCodeType::ButtonWithDropdown) {
            p->dropdownParam.options = e.options;
            p->dropdownParam.value = e.selected;
            // The choice is passed as its index in decimal text: the third option arrives as "2".
            p->action = [name](CheatCodeParam& c) {
                Tarn::ConsoleEntries::Shared().Run(name, std::to_string(c.dropdownParam.value));
            };
        } else {
            p->action = [name](CheatCodeParam&) { Tarn::ConsoleEntries::Shared().Run(name); };
        }
    }
    // Entries that have left the shared list since the last sync go. Names that never came from it
    // are not touched.
    for (const std::string& old : m_SharedNames)
        if (std::find(names.begin(), names.end(), old) == names.end()) RemoveCheatCodeButtonByName(old);
    m_SharedNames = std::move(names);
}

void CheatCode::Awake() {
    // Built-ins come first, so a shared entry with the same name takes over from a built-in.
    RegisterBuiltIns();
    SyncSharedEntries();
    if (engine::Runtime* rt = engine::Runtime::Current())
        m_GuiPass = rt->Service<engine::GuiPasses>().Add([this](engine::Imgui& gui) { OnGUI(gui); });
}

void CheatCode::OnDestroy() {
    // The registered pass captures this, so it has to be removed before the object goes; 0 means
    // that none is registered.
    if (m_GuiPass)
        if (engine::Runtime* rt = engine::Runtime::Current()) rt->Service<engine::GuiPasses>().Remove(m_GuiPass);
    m_GuiPass = 0;
}

void CheatCode::Update() {
    const engine::InputSystem& in = engine::Runtime::Get().Service<engine::InputSystem>();
    bool released = in.GetMouseButtonUp(0);
    Vector2 pos{in.mousePosition().x, in.mousePosition().y};
    // Touch is looked at only when the mouse reported no release, so a tap reported both ways
    // counts once.
    if (!released && in.touchCount() > 0) {
        engine::Touch t = in.GetTouch(0);
        if (t.stage == engine::TouchStage::Ended) released = true, pos = t.position;
    }
    if (released)
        OnPointerRelease(pos, {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())});
}

// Case-insensitive substring search; an empty search shows everything. The result shares
// ownership, so the entries outlive a change of the list during the pass.
std::vector<std::shared_ptr<CheatCodeParam>> CheatCode::ShownEntries() const {
    std::string needle = Lower(m_InputSearchString);
    std::vector<std::shared_ptr<CheatCodeParam>> out;
    for (const auto& p : m_CheatCodeParamList)
        if (needle.empty() || Lower(p->buttonText).find(needle) != std::string::npos) out.push_back(p);
    return out;
}

void CheatCode::BuildStyles(Vector2 screen) {
    if (m_StylesBuilt) return;
    m_StylesBuilt = true;
    m_FontSize = FontSize(screen);
    m_RowHeight = 2.0f * m_FontSize;
    m_ButtonStyle.fontSize = m_FontSize;
    // The dropdown styles are copies, so the font size must be set on the button style first.
    m_ButtonDropdownButtonStyle = m_ButtonStyle;
    m_ButtonDropdownButtonStyle.alignment = engine::TextAlign::MiddleLeft;
    m_ButtonDropdownSelectedStyle = m_ButtonStyle;
    m_ButtonDropdownSelectedStyle.textColor = Color(0, 1, 1, 1);
    m_ButtonDropdownSelectedStyle.alignment = engine::TextAlign::MiddleLeft;
    m_InputFieldStyle.fontSize = m_FontSize;
    m_InputFieldStyle.alignment = engine::TextAlign::MiddleLeft;
    m_LabelTextStyle.fontSize = m_FontSize;
    m_LabelTextStyle.textColor = Color::White();
}

// A width of 0 means fit the text plus 50, and x = 0 then means centred. Text 150 wide on a screen
// of 1000 gives width 200 and x = 500 - 100 = 400. With a width given, x is used as it is.
bool CheatCode::AutoButton(engine::Imgui& gui, Rect r, const std::string& text, float screenW) {
    if (r.width == 0) {
        r.width = gui.CalcSize(text, &m_ButtonStyle).x + 50;
        if (r.x == 0) r.x = std::floor(screenW / 2) - r.width / 2;
    }
    return gui.Button(r, text, &m_ButtonStyle);
}

void CheatCode::OnGUI(engine::Imgui& gui) {
    if (m_ShowCheatCodeState == ShowCheatCodeState::Hide) return;
    // Synced before drawing starts, so the rows of this pass are laid out from a list that is
    // already up to date.
    SyncSharedEntries();
    Vector2 screen = gui.ScreenSize();
    BuildStyles(screen);
    if (m_ShowCheatCodeState == ShowCheatCodeState::ShowPasswordInput) DrawPassword(gui, screen);
    else DrawList(gui, screen);
}

void CheatCode::DrawPassword(engine::Imgui& gui, Vector2 screen) {
    float W = screen.x, H = screen.y;
    engine::GUIStyle clear;
    clear.background = Color::Clear();
    // An invisible button over the lower three quarters of the screen: pressing there closes the
    // console.
    if (gui.Button({0, 0.25f * H, W, 0.75f * H}, "", &clear)) {
        SetCheatCodeState(ShowCheatCodeState::Hide);
        return;
    }
    m_PasswordInputEditString =
        gui.TextField({(W - 0.5f * W) * 0.5f, 50, 0.5f * W, 300}, m_PasswordInputEditString, &m_InputFieldStyle);
    // Compared on every pass, so the right text opens the list as soon as it is typed. Since the
    // input is trimmed and lowercased, accessCode must be in that form to match.
    if (Lower(Trim(m_PasswordInputEditString)) == accessCode) {
        m_HaveInputPassword = true;
        SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
        return;
    }
    // A matching text has already returned above, so Send just closes the console.
    if (AutoButton(gui, {0, 50 + 300 + 0.5f * m_RowHeight, 0, m_RowHeight}, "Send", W))
        SetCheatCodeState(ShowCheatCodeState::Hide);
}

void CheatCode::DrawList(engine::Imgui& gui, Vector2 screen) {
    float W = screen.x, H = screen.y, row = m_RowHeight, pitch = 1.2f * row;
    engine::GUIStyle tint;
    tint.background = Color::White();
    Color before = gui.color;
    gui.color = Color(0, 0, 0, 0.5f);
    gui.Box({0, 0, W, H}, "", &tint);
    // Restored at once, or the controls that follow would take on the half-transparent black of
    // the backdrop.
    gui.color = before;
    // Returns before the scroll view begins, which keeps the Begin and End calls paired.
    if (AutoButton(gui, {20, 20, 0, row}, "Close", W)) {
        SetCheatCodeState(ShowCheatCodeState::Hide);
        return;
    }
    gui.Label({W - 470, 20, 150, row}, "Search", &m_LabelTextStyle);
    m_InputSearchString = gui.TextField({W - 320, 20, 300, row}, m_InputSearchString, &m_InputFieldStyle);

    auto shown = ShownEntries();
    float n = static_cast<float>(shown.size());
    engine::ScrollViewOptions opts;
    opts.verticalScrollbarWidth = 0.05f * W;
    // The content starts at the same point as the view, so row positions are screen positions
    // until scrolled. Seven spare rows below the last entry leave room to scroll it up and open
    // its options underneath.
    m_ScrollviewVector2 = gui.BeginScrollView({0, 0.1f * H, W, 0.9f * H}, m_ScrollviewVector2,
                                              {0, 0.1f * H, W, std::max(0.9f * H, pitch * (n + 7))}, opts);
    std::vector<std::pair<int, std::shared_ptr<CheatCodeParam>>> openLists;
    std::shared_ptr<CheatCodeParam> chosen;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        CheatCodeParam& p = *shown[i];
        float y = 0.1f * H + pitch * static_cast<float>(i);
        switch (p.type) {
        case CheatCodeType::Button:
            if (AutoButton(gui, {0, y, 0, row}, p.buttonText, W)) chosen = shown[i];
            break;
        case CheatCodeType::ButtonWithInputText: {
            // The button stands right of the anchor and the fields left of it. With two or more
            // fields the anchor moves from half to two thirds of the width to give them space.
            float anchor = p.inputParams.size() <= 1 ? 0.5f * W : 2.0f / 3.0f * W;
            if (AutoButton(gui, {anchor + 10, y, 0, row}, p.buttonText, W)) chosen = shown[i];
            // Also keeps the division by the number of fields below from being by zero.
            if (p.inputParams.empty()) break;
            std::vector<float> labelW;
            float sum = 0;
            for (const auto& in : p.inputParams) {
                labelW.push_back(in.label.empty() ? 0.0f : gui.CalcSize(in.label + ": ", &m_LabelTextStyle).x);
                sum += labelW.back();
            }
            // The fields share what the labels leave, up to a quarter of the screen. With W =
            // 1200, three fields and labels of 200 in total, the anchor is 800 and f = min(300,
            // 600 / 3) = 200, which fills the space exactly to the left edge.
            float f = std::min(std::floor(W / 4), (anchor - sum) / static_cast<float>(p.inputParams.size()));
            float x = anchor;
            // Laid out from right to left, ending at the anchor. Testing before decrementing lets
            // the unsigned index reach 0 without wrapping.
            for (std::size_t k = p.inputParams.size(); k-- > 0;) {
                InputParam& in = p.inputParams[k];
                x -= f;
                in.value = gui.TextField({x, y, f, row}, in.value, &m_InputFieldStyle);
                x -= labelW[k];
                if (!in.label.empty()) gui.Label({x, y, labelW[k], row}, in.label + ": ", &m_LabelTextStyle);
            }
            break;
        }
        case CheatCodeType::ButtonWithDropdown: {
            DropdownParam& d = p.dropdownParam;
            float widest = 0;
            for (const auto& o : d.options)
                widest = std::max(widest, gui.CalcSize(d.options.size() > 10 ? o + "000" : o, &m_ButtonStyle).x);
            // The inner max keeps the upper bound from falling below the lower one, for which
            // clamp is undefined: with row = 100 and W = 600, 0.45 * W is 270, so the bound
            // becomes 300.
            float w = std::clamp(widest, 3 * row, std::max(3 * row, 0.45f * W));
            d.dropdownRect = {0.5f * W, y, w, row};
            std::string label = p.buttonText + ": ";
            float lw = gui.CalcSize(label, &m_LabelTextStyle).x;
            gui.Label({0.5f * W - lw, y, lw, row}, label, &m_LabelTextStyle);
            // selected() is asked only for an index inside the options; otherwise the button stays
            // blank.
            bool valid = d.value >= 0 && d.value < static_cast<int>(d.options.size());
            if (gui.Button(d.dropdownRect, d.isShowOption ? "Close" : valid ? d.selected() : std::string(), &m_ButtonStyle))
                d.isShowOption = !d.isShowOption;
            // Open lists are put off until the rows are done, so that later rows are not drawn
            // over them.
            if (d.isShowOption) openLists.emplace_back(static_cast<int>(i), shown[i]);
            break;
        }
        }
    }
    gui.EndScrollView();

    for (auto& [index, entry] : openLists) {
        DropdownParam& d = entry->dropdownParam;
        float h = 0.9f * row, w = d.dropdownRect.width;
        float count = static_cast<float>(d.options.size());
        // The window lies outside the scroll view, so the scroll offset is subtracted to keep it
        // under its button. It shows ten options at most: with row = 100, 4 options make it 360
        // high, while 25 make it 900 with 2250 to scroll through.
        Rect win{d.dropdownRect.x, d.dropdownRect.y + row - m_ScrollviewVector2.y, w, std::min(10 * h, h * count)};
        gui.BeginWindow(index, win);
        d.scrollViewVector = gui.BeginScrollView({0, 0, w, win.height}, d.scrollViewVector, {0, 0, w, h * count});
        for (std::size_t k = 0; k < d.options.size(); ++k) {
            const engine::GUIStyle* style =
                static_cast<int>(k) == d.value ? &m_ButtonDropdownSelectedStyle : &m_ButtonDropdownButtonStyle;
            if (gui.Button({0, h * static_cast<float>(k), w, h}, d.options[k], style)) {
                // The list is closed and the value stored before the callback runs, so the
                // callback reads the new choice. Picking the current option again runs it too.
                d.isShowOption = false;
                d.value = static_cast<int>(k);
                chosen = entry;
            }
        }
        gui.EndScrollView();
        gui.EndWindow();
    }
    // Callbacks run after drawing: they may change the list being drawn.
    if (chosen) RunAction(*chosen);
}

}  // namespace _TarnModules
