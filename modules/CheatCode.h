#pragma once
// The developer console: a searchable list of entries drawn over the game through the
// immediate-mode GUI, opened by tapping enabled screen corners (on a device the access code is
// asked for first). Any part of the program registers entries through ModuleController::cheatCode.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Imgui.h"
#include "modules/FieldTable.h"

namespace engine {
class Entity;
}

namespace _TarnModules {

enum class CheatCodeType { Button = 0, ButtonWithInputText = 1, ButtonWithDropdown = 2 };
enum class ShowCheatCodeState { Hide = 0, ShowPasswordInput = 1, ShowCheatCode = 2 };
enum PositionActivate : int { TopLeft = 1, TopRight = 2, BotLeft = 4, BotRight = 8 };

struct InputParam {
    std::string label;
    std::string value;  // the text form shown; the edited text once the user types
};

struct DropdownParam {
    int value = 0;
    std::vector<std::string> options;
    bool isShowOption = false;
    engine::Vector2 scrollViewVector;
    engine::Rect dropdownRect;
    const std::string& selected() const { return options.at(static_cast<std::size_t>(value)); }
};

struct CheatCodeParam {
    CheatCodeType type = CheatCodeType::Button;
    std::function<void(CheatCodeParam&)> action;
    std::string buttonText;
    std::vector<InputParam> inputParams;
    DropdownParam dropdownParam;
};

class CheatCode : public engine::Component {
public:
    static constexpr const char* MEDIATION_VERBOSE_LOGGING = "MEDIATION_VERBOSE_LOGGING";
    static constexpr const char* kDefaultAccessCode = "tqz908172";

    // Scene settings.
    int positionActivate = TopRight | BotLeft;
    // The access code asked for on a device. Compared, never logged.
    std::string accessCode = kDefaultAccessCode;
    // The in-game log viewer and the frame-rate overlay (may be absent).
    std::function<void()> showReporter;
    engine::Entity* fpsOverlay = nullptr;
    // The ad-mediation SDK's debugger: whether the SDK is up, and how to open it (absent: off).
    std::function<bool()> isMediationInitialized;
    std::function<void()> openMediationDebugger;

    std::vector<std::function<void()>> onCheatCodeOpen, onCheatCodeClose, onCheatCodeStateChange;
    bool haveOpenedCheatCode = false;

    // Registration.
    void AddCheatCodeButton(const std::string& buttonText, std::function<void(CheatCodeParam&)> onClick);
    void AddCheatCodeButtonWithInput(const std::string& buttonText, std::function<void(CheatCodeParam&)> onClick,
                                     std::vector<InputParam> inputParams);
    void AddCheatCodeButtonWithDropdown(const std::string& buttonText, std::function<void(CheatCodeParam&)> onClick,
                                        std::vector<std::string> options, int defaultValue);
    CheatCodeParam* GetCheatCodeParam(const std::string& buttonText);
    void RemoveCheatCodeButtonByName(const std::string& buttonText);
    const std::vector<std::shared_ptr<CheatCodeParam>>& entries() const { return m_CheatCodeParamList; }

    // Lists the bool and number fields of obj (through its field table) for editing in place.
    template <class T>
    void AddCheatCodeFromObject(const std::string& className, T& obj, std::function<void()> onChange = {});
    bool ToggleClassParam(const std::string& className);

    // State.
    void SetCheatCodeState(ShowCheatCodeState state);
    ShowCheatCodeState showCheatCodeState() const { return m_ShowCheatCodeState; }
    void ToggleEventSystem(bool toggle);

    // The corner gesture, given a pointer release (pixels, origin bottom-left) on a W x H screen.
    void OnPointerRelease(engine::Vector2 position, engine::Vector2 screen);
    // One GUI pass.
    void OnGUI(engine::Imgui& gui);
    // The entries the search text lets through, in list order.
    std::vector<std::shared_ptr<CheatCodeParam>> ShownEntries() const;

    // Mirrors the program-wide entry list (ConsoleEntries, where lower layers register) into this
    // list: new entries go to the end, known ones are updated in place, gone ones removed.
    void SyncSharedEntries();

    static int FontSize(engine::Vector2 screen) { return static_cast<int>(screen.x / 27); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    CheatCodeParam& AddCheatCode(CheatCodeType type, const std::string& buttonText);
    void RegisterBuiltIns();
    void BuildStyles(engine::Vector2 screen);
    void DrawPassword(engine::Imgui& gui, engine::Vector2 screen);
    void DrawList(engine::Imgui& gui, engine::Vector2 screen);
    bool AutoButton(engine::Imgui& gui, engine::Rect r, const std::string& text, float screenW);
    static void Notify(const std::vector<std::function<void()>>& list);

    ShowCheatCodeState m_ShowCheatCodeState = ShowCheatCodeState::Hide;
    std::vector<std::shared_ptr<CheatCodeParam>> m_CheatCodeParamList;
    std::map<std::string, std::vector<std::shared_ptr<CheatCodeParam>>> dictionaryCheatCodeFromObject;
    int m_TestIndex = 0;
    bool m_HaveInputPassword = false;
    engine::Vector2 m_ScrollviewVector2;
    std::string m_PasswordInputEditString;
    std::string m_InputSearchString;
    bool m_StylesBuilt = false;
    int m_FontSize = 0;
    float m_RowHeight = 0;
    engine::GUIStyle m_ButtonStyle, m_ButtonDropdownButtonStyle, m_ButtonDropdownSelectedStyle, m_InputFieldStyle,
        m_LabelTextStyle;
    int m_GuiPass = 0;
    std::uint64_t m_SharedRevision = ~std::uint64_t{0};
    std::vector<std::string> m_SharedNames;
};

template <class T>
void CheatCode::AddCheatCodeFromObject(const std::string& className, T& obj, std::function<void()> onChange) {
    dictionaryCheatCodeFromObject.erase(className);
    AddCheatCodeButton("Toggle " + className + " Params", [this, className](CheatCodeParam& p) {
        bool shown = ToggleClassParam(className);
        p.buttonText = "Toggle " + className + " Params: " + (shown ? "True" : "False");
    });
    T* target = &obj;
    for (const Field<T>& f : FieldTable<T>::Get()) {
        std::string head = className + "/" + f.name;
        if (f.kind == FieldKind::Bool) {
            AddCheatCodeButton(head + ": " + f.text(obj), [target, f, head, onChange](CheatCodeParam& p) {
                f.flip(*target);
                p.buttonText = head + ": " + f.text(*target);
                if (onChange) onChange();
            });
        } else if (f.kind == FieldKind::Int || f.kind == FieldKind::Int64 || f.kind == FieldKind::Float ||
                   f.kind == FieldKind::Double) {
            AddCheatCodeButtonWithInput(head, [target, f, onChange](CheatCodeParam& p) {
                f.parse(*target, p.inputParams.at(0).value);
                if (onChange) onChange();
            }, {InputParam{"", f.text(obj)}});
        }
    }
}

}  // namespace _TarnModules
