// The "Game Options" dialog: who plays each side, and the sound switches.
#pragma once

#include "toolkit/Vcl.h"

class TOptionsForm : public TForm {
public:
    explicit TOptionsForm(TComponent* Owner);
    ~TOptionsForm() override;

    TLabel* Label1 = nullptr;
    TRadioGroup* Player1 = nullptr;
    TRadioGroup* Player2 = nullptr;
    TButton* OKButton = nullptr;
    TGroupBox* SoundBox = nullptr;
    TCheckBox* WeatherBox = nullptr;
    TCheckBox* AllSoundBox = nullptr;

    void OKButtonClick(TObject* Sender);
    void AllSoundBoxClick(TObject* Sender);
};

extern TOptionsForm* OptionsForm;
