// The "Game Options" dialog (who plays each side, the sound switches) and
// the main window's Tools > Options command, which every new game runs too.
#include "app/VarnixU.h"
#include "dialogs/OptionsU.h"

TOptionsForm* OptionsForm = nullptr;

namespace {

void SetFont(TControl* control, const char* name, int height) {
    control->Font->Name = name;
    control->Font->Height = height;
    control->Font->Color = clWindowText;
}

}  // namespace

TOptionsForm::TOptionsForm(TComponent* Owner) : TForm(Owner) {
    Name = "OptionsForm";
    Caption = "Game Options";
    Position = poScreenCenter;
    // The frame stays the sizeable one, as for any form.
    Color = clBtnFace;
    SetFont(this, "MS Sans Serif", -11);
    // The controls reach to x 265 and y 273.
    ClientWidth = 282;
    ClientHeight = 288;

    Label1 = new TLabel(this);
    Label1->Name = "Label1";
    Label1->Parent = this;
    SetFont(Label1, "Comic Sans MS", -21);
    Label1->Caption = "Game Options";
    Label1->SetBounds(72, 8, 134, 29);

    Player1 = new TRadioGroup(this);
    Player1->Name = "Player1";
    Player1->Parent = this;
    SetFont(Player1, "Comic Sans MS", -16);
    Player1->Caption = "Player 1";
    Player1->Items = std::vector<String>{"Human", "Computer"};
    Player1->ItemIndex = 0;
    Player1->SetBounds(16, 40, 121, 89);

    Player2 = new TRadioGroup(this);
    Player2->Name = "Player2";
    Player2->Parent = this;
    SetFont(Player2, "Comic Sans MS", -16);
    Player2->Caption = "Player 2";
    Player2->Items = std::vector<String>{"Human", "Computer"};
    Player2->ItemIndex = 0;
    Player2->SetBounds(144, 40, 121, 89);

    OKButton = new TButton(this);
    OKButton->Name = "OKButton";
    OKButton->Parent = this;
    OKButton->Caption = "OK";
    OKButton->SetBounds(96, 240, 89, 33);

    SoundBox = new TGroupBox(this);
    SoundBox->Name = "SoundBox";
    SoundBox->Parent = this;
    SetFont(SoundBox, "Comic Sans MS", -16);
    SoundBox->Caption = "Sound";
    SoundBox->SetBounds(16, 136, 249, 97);

    // "All Sound FX" stands above "Weather FX"; both in the group box's font.
    WeatherBox = new TCheckBox(this);
    WeatherBox->Name = "WeatherBox";
    WeatherBox->Parent = SoundBox;
    SetFont(WeatherBox, "Comic Sans MS", -16);
    WeatherBox->Caption = "Weather FX";
    WeatherBox->SetBounds(16, 64, 129, 17);
    WeatherBox->Checked = true;

    AllSoundBox = new TCheckBox(this);
    AllSoundBox->Name = "AllSoundBox";
    AllSoundBox->Parent = SoundBox;
    SetFont(AllSoundBox, "Comic Sans MS", -16);
    AllSoundBox->Caption = "All Sound FX";
    AllSoundBox->SetBounds(16, 32, 129, 17);
    AllSoundBox->Checked = true;

    Player1->TabOrder = 0;
    Player2->TabOrder = 1;
    OKButton->TabOrder = 2;
    SoundBox->TabOrder = 3;
    // Inside the group box the tab visits "Weather FX" first.
    WeatherBox->TabOrder = 0;
    AllSoundBox->TabOrder = 1;

    OKButton->OnClick = [this](TObject* Sender) { OKButtonClick(Sender); };
    AllSoundBox->OnClick = [this](TObject* Sender) { AllSoundBoxClick(Sender); };
}

TOptionsForm::~TOptionsForm() = default;

// The dialog cannot be cancelled: "OK" and the caption's close button both
// just close it, and the caller takes the settings either way.
void TOptionsForm::OKButtonClick(TObject*) { Close(); }

// "Weather FX" can be changed only while "All Sound FX" is ticked; its own
// tick stays as it is.
void TOptionsForm::AllSoundBoxClick(TObject*) { WeatherBox->Enabled = bool(AllSoundBox->Checked); }

void TForm1::Preferences1Click(TObject*) {
    ComputerPaused = true;

    if (OptionsForm) {
        OptionsForm->Player1->ItemIndex = GameState.IsComputer[0] ? 1 : 0;
        OptionsForm->Player2->ItemIndex = GameState.IsComputer[1] ? 1 : 0;
        // A change of the tick runs AllSoundBoxClick, which brings
        // "Weather FX" into line.
        OptionsForm->AllSoundBox->Checked = SoundOn;
        OptionsForm->WeatherBox->Checked = WeatherSoundOn;

        OptionsForm->ShowModal();

        // Any index but 1 counts as "Human".
        GameState.IsComputer[0] = OptionsForm->Player1->ItemIndex == 1;
        GameState.IsComputer[1] = OptionsForm->Player2->ItemIndex == 1;
        SoundOn = OptionsForm->AllSoundBox->Checked;
        // Without any sound no weather sound either, whatever the greyed
        // box still shows.
        WeatherSoundOn = SoundOn && bool(OptionsForm->WeatherBox->Checked);
    }

    ComputerPaused = false;
    // A part bought and not yet laid goes back for what it cost, by a click
    // on its picture (which does nothing outside a buy phase), so that the
    // buy step below starts the phase anew with nothing lost.
    if (PartInHand != 0) PartImageClick(PartInHand);
    // The new settings are taken over at once: one step of the turn machine.
    NextTimerTimer(this);
}
