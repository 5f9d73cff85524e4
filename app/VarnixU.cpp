// The main window: its components with their places, looks and start
// states, the menu, the file dialogs, the timers, the sounds, the binding of
// events to handlers, and the layout of the strip above the board.
#include "app/VarnixU.h"

// Builds the main window in two passes and keeps its top strip fitted to the window's width. The
// constructor first makes the game state, then has CreateComponents make the controls, menu,
// dialogs, timers and sounds through small factory helpers, and last has BindEvents connect them
// to the handlers. The form is the owner of what the helpers make, so the pointers kept in TForm1
// are for use, not for deletion. The order of the calls matters, because BindEvents follows
// pointers that are null until CreateComponents has run. Later changes of size go through
// FormResize, which works from the side panel's width.
TForm1* Form1 = nullptr;
// A const at namespace scope is normally private to its source file. The extern declaration in
// VarnixU.h gives this one external linkage, so that header has to be included before the
// definition.
const char* const SiteAddress = "https://www.varnix-game.example";

namespace {

// A control owned by `owner`, named, placed on `parent` at the given
// bounds (relative to the parent's client area).
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
        int height) {
    T* control = new T(owner);
    control->Name = name;
    // Owner and parent do different jobs: the owner settles the lifetime, the parent settles where
    // the control appears. LeafImage at 8, 8 in PricePanel, itself at 16, 8 in InfoPanel, lands at
    // 24, 16 on the window.
    control->Parent = parent;
    control->SetBounds(left, top, width, height);
    return control;
}

// A component without a place (menu items, dialogs, timers, sounds).
template <class T>
T* MakeComponent(TComponent* owner, const char* name) {
    T* component = new T(owner);
    component->Name = name;
    return component;
}

// A negative height gives the size of the characters in pixels without the leading above them; a
// positive one would include it. Style is written on every call, so leaving the argument out
// resets the font to plain.
void SetFont(TControl* control, const char* name, int height, TColor color,
             TFontStyles style = 0) {
    control->Font->Name = name;
    control->Font->Height = height;
    control->Font->Color = color;
    control->Font->Style = style;
}

// Gives the image a picture from a file, when the file can be read. These
// are only the pictures an image shows before the first activation (or,
// for the token icons, for the whole run): a missing or damaged file
// leaves the image empty and says nothing.
void LoadStoredPicture(TImage* image, const char* fileName) {
    try {
        // A local that is destroyed as the try block ends, so nothing may go on using its address
        // after the assignment to the image.
        TBitmap picture;
        picture.LoadFromFile(fileName);
        image->Picture->Bitmap = &picture;
    } catch (const Exception&) {
        // The image stays empty.
    }
}

// A token icon: 23 by 23, sized to its picture.
TImage* MakeTokenIcon(TComponent* owner, TWinControl* parent, const char* name, int left, int top,
                      const char* fileName, bool visible = true) {
    TImage* icon = Make<TImage>(owner, parent, name, left, top, 23, 23);
    LoadStoredPicture(icon, fileName);
    icon->AutoSize = true;
    // Visible is touched only to hide an icon; the nine TRUNK price icons are the ones created
    // with false.
    if (!visible) {
        icon->Visible = false;
    }
    return icon;
}

// FormActivate loads the same four files again under their literal names for TokenBitmaps, so a
// renamed picture has to be changed in both places. A failed load is silent here but throws there.
constexpr const char* SunIcon = "Sun23.bmp";
constexpr const char* WaterIcon = "Water23.bmp";
constexpr const char* CO2Icon = "CO223.bmp";
constexpr const char* MineralIcon = "Mineral23.bmp";

// A part image of the price panel: 49 by 49, stretching its picture.
TImage* MakePartImage(TComponent* owner, TWinControl* parent, const char* name, int left, int top,
                      const char* fileName) {
    TImage* image = Make<TImage>(owner, parent, name, left, top, 49, 49);
    // The picture is scaled to the control, not the reverse, so the area that takes the click
    // stays 49 by 49 whatever the file holds.
    image->Stretch = true;
    LoadStoredPicture(image, fileName);
    return image;
}

// A die image: 64 by 64, sized to its picture.
TImage* MakeDieImage(TComponent* owner, TWinControl* parent, const char* name, int left, int top,
                     const char* fileName) {
    TImage* image = Make<TImage>(owner, parent, name, left, top, 64, 64);
    LoadStoredPicture(image, fileName);
    image->AutoSize = true;
    return image;
}

// A face number over the top-left corner of its die.
TLabel* MakeFaceLabel(TComponent* owner, TWinControl* parent, const char* name,
                      const char* caption, int left, int top) {
    TLabel* label = Make<TLabel>(owner, parent, name, left, top, 11, 22);
    SetFont(label, "Arial", -19, clWindowText);
    // A white box behind the digit keeps it readable over the die picture, as Transparent is not
    // switched on here.
    label->Color = clWhite;
    label->Caption = caption;
    return label;
}

// A resource counter of a player panel.
TLabel* MakeCounter(TComponent* owner, TWinControl* parent, const char* name, int top) {
    // Left is fixed at 72 because the token icon beside it starts at 40 and is 23 wide, ending at
    // 63 and leaving a gap of 9 pixels.
    TLabel* label = Make<TLabel>(owner, parent, name, 72, top, 10, 23);
    SetFont(label, "Comic Sans MS", -16, clWindowText);
    label->Caption = "0";
    return label;
}

// A link panel of the strip; FormResize sets its Left and Width.
TPanel* MakeLinkPanel(TComponent* owner, TWinControl* parent, const char* name,
                      const char* caption, int left, int width) {
    TPanel* panel = Make<TPanel>(owner, parent, name, left, 0, width, 25);
    SetFont(panel, "Arial", -13, clHighlight, fsUnderline);
    panel->Caption = caption;
    return panel;
}

// Items appear in the order in which they are added, so the order of the calls is the order of the
// menu. An ampersand in the caption underlines the next letter as its keyboard key, and a caption
// of a single hyphen makes a separator line.
TMenuItem* MakeMenuItem(TComponent* owner, TMenuItem* parent, const char* name,
                        const char* caption) {
    TMenuItem* item = MakeComponent<TMenuItem>(owner, name);
    item->Caption = caption;
    parent->Add(item);
    return item;
}

// The interval is in milliseconds. It is set before Enabled so that a timer created running
// already has its own pace.
TTimer* MakeTimer(TComponent* owner, const char* name, int interval, bool enabled) {
    TTimer* timer = MakeComponent<TTimer>(owner, name);
    timer->Interval = interval;
    timer->Enabled = enabled;
    return timer;
}

// Sets up a sound without playing it. asyncPlay decides whether a later Play returns at once or
// holds up its caller.
TabfWav* MakeWav(TComponent* owner, const char* name, const char* fileName, bool asyncPlay) {
    TabfWav* wav = MakeComponent<TabfWav>(owner, name);
    wav->FileName = fileName;
    wav->AsyncPlay = asyncPlay;
    return wav;
}

}  // namespace

// Members are initialised in the order of their declaration, so GameStatePtr must stay declared
// before GameState, which is a reference to the object it points to. That reference cannot be
// rebound: a new or loaded game has to be written into the existing object, since replacing the
// one in GameStatePtr would leave GameState dangling.
TForm1::TForm1(TComponent* Owner)
    : TForm(Owner), GameStatePtr(std::make_unique<varnix::GameState>()), GameState(*GameStatePtr) {
    CreateComponents();
    // Comes second for another reason too: CreateComponents sets the client size before InfoPanel
    // exists, and FormResize reads InfoPanel. With OnResize still unbound, a resize raised at that
    // point cannot reach it.
    BindEvents();
}

// Meant to run once, from the constructor. The order of creation is part of the behaviour: it
// decides which control is painted over which, how the menus read and which of two timers due
// together ticks first.
void TForm1::CreateComponents() {
    // The window itself. Its client area, below the menu bar, is 942 by 570.
    Name = "Form1";
    // The first literal is wrapped in String because two plain character pointers cannot be joined
    // with a plus sign.
    Caption = String("Varnix! - ") + SiteAddress;
    Position = poScreenCenter;
    Color = clBtnFace;
    SetFont(this, "MS Sans Serif", -11, clWindowText);
    // The strip is wider than the client area: InstructionPanel starts out reaching 256 + 737 =
    // 993 against 942. With this on, such controls could bring up a horizontal scroll bar.
    HorzScrollBar = false;
    ClientWidth = 942;
    ClientHeight = 570;

    // ---- Controls directly on the window, in painting order.
    TrunkImage = MakePartImage(this, this, "TrunkImage", 8, 152, "trunk49.bmp");
    // While hidden, the image takes no mouse clicks, so the handler that BindEvents gives it is
    // not reached that way.
    TrunkImage->Visible = false;
    // The TRUNK price icons: hidden like TrunkImage, on the window too.
    Image19 = MakeTokenIcon(this, this, "Image19", 64, 152, SunIcon, false);
    // Together the icons show a price of two SUN, three MINERAL and four CO2, spaced 24 pixels
    // apart. They are fixed pictures, so a change of the price has to be repeated here by hand.
    Image20 = MakeTokenIcon(this, this, "Image20", 88, 152, SunIcon, false);
    Image21 = MakeTokenIcon(this, this, "Image21", 112, 152, MineralIcon, false);
    Image22 = MakeTokenIcon(this, this, "Image22", 136, 152, MineralIcon, false);
    Image23 = MakeTokenIcon(this, this, "Image23", 160, 152, MineralIcon, false);
    Image24 = MakeTokenIcon(this, this, "Image24", 64, 178, CO2Icon, false);
    Image25 = MakeTokenIcon(this, this, "Image25", 88, 178, CO2Icon, false);
    Image26 = MakeTokenIcon(this, this, "Image26", 112, 178, CO2Icon, false);
    Image27 = MakeTokenIcon(this, this, "Image27", 136, 178, CO2Icon, false);

    // The big-message labels: the white text 8 pixels left of and above
    // its black copy.
    Info1Label = Make<TLabel>(this, this, "Info1Label", 552, 96, 149, 51);
    Info1Label->Alignment = taCenter;
    Info1Label->Transparent = true;
    SetFont(Info1Label, "Comic Sans MS", -37, clBlack, fsBold);
    Info1Label->Caption = "Player 1";

    // Created after Info1Label so that the white text is painted over the black. At 560, 88
    // against 552, 96, the black copy shows 8 pixels to the left and below. Both labels have the
    // same size, font and centring, which keeps the two texts in step.
    Info2Label = Make<TLabel>(this, this, "Info2Label", 560, 88, 149, 51);
    Info2Label->Alignment = taCenter;
    Info2Label->Transparent = true;
    SetFont(Info2Label, "Comic Sans MS", -37, clWhite, fsBold);
    Info2Label->Caption = "Player 1";

    // ---- The side panel and its children.
    InfoPanel = Make<TPanel>(this, this, "InfoPanel", 0, 0, 249, 570);
    // Holds the panel against the left edge at the full client height. Its width of 249 is what
    // FormResize subtracts to find the room left for the strip.
    InfoPanel->Align = alLeft;

    PricePanel = Make<TPanel>(this, InfoPanel, "PricePanel", 16, 8, 225, 209);
    // The part images are 49 high but sit 48 apart, at 8, 56, 104 and 152, so neighbours share one
    // row of pixels. The price icons of a part start 16 pixels below its top, as 24 does for the
    // LEAF.
    LeafImage = MakePartImage(this, PricePanel, "LeafImage", 8, 8, "leaf49.bmp");
    StemImage = MakePartImage(this, PricePanel, "StemImage", 8, 56, "stem49.bmp");
    RootImage = MakePartImage(this, PricePanel, "RootImage", 8, 104, "root49.bmp");
    FruitImage = MakePartImage(this, PricePanel, "FruitImage", 8, 152, "fruit49.bmp");
    // LEAF: WATER, WATER
    Image9 = MakeTokenIcon(this, PricePanel, "Image9", 64, 24, WaterIcon);
    Image10 = MakeTokenIcon(this, PricePanel, "Image10", 88, 24, WaterIcon);
    // STEM: WATER, SUN, SUN, CO2, CO2
    Image6 = MakeTokenIcon(this, PricePanel, "Image6", 64, 72, WaterIcon);
    Image15 = MakeTokenIcon(this, PricePanel, "Image15", 88, 72, SunIcon);
    Image16 = MakeTokenIcon(this, PricePanel, "Image16", 112, 72, SunIcon);
    Image17 = MakeTokenIcon(this, PricePanel, "Image17", 136, 72, CO2Icon);
    Image18 = MakeTokenIcon(this, PricePanel, "Image18", 160, 72, CO2Icon);
    // ROOT: WATER, CO2, CO2
    Image31 = MakeTokenIcon(this, PricePanel, "Image31", 64, 120, WaterIcon);
    Image29 = MakeTokenIcon(this, PricePanel, "Image29", 88, 120, CO2Icon);
    Image30 = MakeTokenIcon(this, PricePanel, "Image30", 112, 120, CO2Icon);
    // FRUIT: WATER, WATER, SUN, SUN, MINERAL, MINERAL
    Image33 = MakeTokenIcon(this, PricePanel, "Image33", 64, 168, WaterIcon);
    Image34 = MakeTokenIcon(this, PricePanel, "Image34", 88, 168, WaterIcon);
    Image35 = MakeTokenIcon(this, PricePanel, "Image35", 112, 168, SunIcon);
    Image36 = MakeTokenIcon(this, PricePanel, "Image36", 136, 168, SunIcon);
    Image38 = MakeTokenIcon(this, PricePanel, "Image38", 162, 168, MineralIcon);
    Image37 = MakeTokenIcon(this, PricePanel, "Image37", 186, 168, MineralIcon);

    DicePanel = Make<TPanel>(this, InfoPanel, "DicePanel", 16, 224, 225, 145);
    // The dice form two rows of three, 64 pixels apart. At the start, rain is on faces 2 and 6,
    // wind on 3 and 4, sun on 1 and sun with rain on 5.
    Dice1Image = MakeDieImage(this, DicePanel, "Dice1Image", 16, 8, "dice_sun64.bmp");
    Dice2Image = MakeDieImage(this, DicePanel, "Dice2Image", 80, 8, "dice_rain64.bmp");
    Dice3Image = MakeDieImage(this, DicePanel, "Dice3Image", 144, 8, "dice_wind64.bmp");
    Dice4Image = MakeDieImage(this, DicePanel, "Dice4Image", 16, 72, "dice_wind64.bmp");
    Dice5Image = MakeDieImage(this, DicePanel, "Dice5Image", 80, 72, "dice_sunrain64.bmp");
    Dice6Image = MakeDieImage(this, DicePanel, "Dice6Image", 144, 72, "dice_rain64.bmp");
    // The face numbers are made after the dice, on the same panel, so that they are painted on top
    // of the pictures.
    Label1 = MakeFaceLabel(this, DicePanel, "Label1", "1", 16, 16);
    Label2 = MakeFaceLabel(this, DicePanel, "Label2", "2", 80, 16);
    Label3 = MakeFaceLabel(this, DicePanel, "Label3", "3", 144, 16);
    Label4 = MakeFaceLabel(this, DicePanel, "Label4", "4", 16, 80);
    Label5 = MakeFaceLabel(this, DicePanel, "Label5", "5", 80, 80);
    Label6 = MakeFaceLabel(this, DicePanel, "Label6", "6", 144, 80);

    Player1Panel = Make<TPanel>(this, InfoPanel, "Player1Panel", 16, 376, 105, 113);
    Label7 = Make<TLabel>(this, Player1Panel, "Label7", 8, 8, 24, 49);
    SetFont(Label7, "Arial", -43, clWindowText);
    Label7->Caption = "1";
    Image2 = MakeTokenIcon(this, Player1Panel, "Image2", 40, 8, SunIcon);
    Image3 = MakeTokenIcon(this, Player1Panel, "Image3", 40, 34, WaterIcon);
    Image4 = MakeTokenIcon(this, Player1Panel, "Image4", 40, 58, CO2Icon);
    Image5 = MakeTokenIcon(this, Player1Panel, "Image5", 40, 82, MineralIcon);
    Sun1Label = MakeCounter(this, Player1Panel, "Sun1Label", 8);
    Rain1Label = MakeCounter(this, Player1Panel, "Rain1Label", 32);
    CO21Label = MakeCounter(this, Player1Panel, "CO21Label", 56);
    Mineral1Label = MakeCounter(this, Player1Panel, "Mineral1Label", 80);

    // The children use the same offsets as those of Player1Panel, because bounds count from the
    // parent. A change to one player's layout has to be made in the other's as well.
    Player2Panel = Make<TPanel>(this, InfoPanel, "Player2Panel", 128, 376, 113, 113);
    Label8 = Make<TLabel>(this, Player2Panel, "Label8", 8, 8, 24, 49);
    SetFont(Label8, "Arial", -43, clWindowText);
    Label8->Caption = "2";
    Image32 = MakeTokenIcon(this, Player2Panel, "Image32", 40, 8, SunIcon);
    Image39 = MakeTokenIcon(this, Player2Panel, "Image39", 40, 34, WaterIcon);
    Image40 = MakeTokenIcon(this, Player2Panel, "Image40", 40, 58, CO2Icon);
    Image41 = MakeTokenIcon(this, Player2Panel, "Image41", 40, 82, MineralIcon);
    Sun2Label = MakeCounter(this, Player2Panel, "Sun2Label", 8);
    Rain2Label = MakeCounter(this, Player2Panel, "Rain2Label", 32);
    CO22Label = MakeCounter(this, Player2Panel, "CO22Label", 56);
    Mineral2Label = MakeCounter(this, Player2Panel, "Mineral2Label", 80);

    RollPanel = Make<TPanel>(this, InfoPanel, "RollPanel", 16, 496, 225, 65);
    // The label lies within the span of EndButton, which runs from 112 to 217. A button is a
    // window of its own and covers a label, so the number can be seen only while EndButton is
    // hidden.
    DiceLabel = Make<TLabel>(this, RollPanel, "DiceLabel", 160, 8, 17, 52);
    DiceLabel->Alignment = taCenter;
    SetFont(DiceLabel, "Comic Sans MS", -37, clWindowText);
    DiceLabel->Caption = "1";
    RollButton = Make<TButton>(this, RollPanel, "RollButton", 8, 8, 97, 49);
    RollButton->Caption = "Roll!";
    // Starts disabled, so a click cannot roll the die before a game has been set up.
    RollButton->Enabled = false;
    SetFont(RollButton, "Arial", -21, clWindowText);
    EndButton = Make<TButton>(this, RollPanel, "EndButton", 112, 8, 105, 49);
    EndButton->Caption = "End Turn";
    SetFont(EndButton, "Arial", -19, clWindowText);

    // ---- The rest of the window, right of the side panel.
    PlayerPanel = Make<TPanel>(this, this, "PlayerPanel", 0, 570, 985, 0);
    PlayerPanel->Align = alBottom;

    InstructionPanel = Make<TPanel>(this, this, "InstructionPanel", 256, 48, 737, 25);
    // alCustom leaves the placing to the program, so the bounds given here and in FormResize
    // stand.
    InstructionPanel->Align = alCustom;
    InstructionPanel->Alignment = taLeftJustify;
    SetFont(InstructionPanel, "Arial", -13, clWindowText);

    BigPanel2 = Make<TPanel>(this, this, "BigPanel2", 616, 25, 377, 25);
    BigPanel2->Align = alCustom;
    BigPanel2->Caption = "Player 2";
    // Disabled and grey, against the black of BigPanel1, because player 1 has the first turn.
    BigPanel2->Enabled = false;
    SetFont(BigPanel2, "Comic Sans MS", -21, clGrayText, fsBold);

    BigPanel1 = Make<TPanel>(this, this, "BigPanel1", 256, 25, 361, 25);
    BigPanel1->Align = alCustom;
    BigPanel1->Caption = "Player 1";
    SetFont(BigPanel1, "Comic Sans MS", -21, clWindowText, fsBold);

    AdvertPanel = Make<TPanel>(this, this, "AdvertPanel", 256, 0, 729, 25);
    // AdvertPanel1 keeps this Left of 0: FormResize only reads it, as the starting point for
    // AdvertPanel3. The other places and widths given to the link panels last until FormResize
    // first runs.
    AdvertPanel1 = MakeLinkPanel(this, AdvertPanel, "AdvertPanel1", "Instructions", 0, 177);
    AdvertPanel3 = MakeLinkPanel(this, AdvertPanel, "AdvertPanel3", "Tunes", 360, 185);
    AdvertPanel4 = MakeLinkPanel(this, AdvertPanel, "AdvertPanel4", "Games", 544, 177);

    NewButton = Make<TButton>(this, this, "NewButton", 264, 504, 129, 49);
    NewButton->Caption = "New Game!";
    SetFont(NewButton, "Comic Sans MS", -21, clWindowText);
    NewButton->Visible = false;

    // ---- The menu.
    MainMenu1 = MakeComponent<TMainMenu>(this, "MainMenu1");
    File1 = MakeMenuItem(this, MainMenu1->Items, "File1", "&File");
    New1 = MakeMenuItem(this, File1, "New1", "&New");
    N1 = MakeMenuItem(this, File1, "N1", "-");
    Open1 = MakeMenuItem(this, File1, "Open1", "&Open");
    Save1 = MakeMenuItem(this, File1, "Save1", "&Save");
    SaveAs1 = MakeMenuItem(this, File1, "SaveAs1", "Save &As...");
    N2 = MakeMenuItem(this, File1, "N2", "-");
    Exit1 = MakeMenuItem(this, File1, "Exit1", "E&xit");
    Options1 = MakeMenuItem(this, MainMenu1->Items, "Options1", "&Tools");
    Preferences1 = MakeMenuItem(this, Options1, "Preferences1", "&Options");
    // A menu bar takes its height out of the client area, so the size set at the top of this
    // routine has to be set again once the bar is attached.
    Menu = MainMenu1;
    // The client area stays 942 by 570 below the menu bar.
    ClientWidth = 942;
    ClientHeight = 570;

    // ---- The file dialogs.
    SaveDlg = MakeComponent<TSaveDialog>(this, "SaveDlg");
    SaveDlg->Title = "Save Game";
    // Added when a name is typed without an extension, so that "game" becomes "game.vnx".
    SaveDlg->DefaultExt = "vnx";
    SaveDlg->Filter = "Varnix Files (*.vnx)|*.vnx|All Files (*.*)|*.*";
    SaveDlg->Options = ofOverwritePrompt | ofHideReadOnly | ofEnableSizing;

    OpenDlg = MakeComponent<TOpenDialog>(this, "OpenDlg");
    OpenDlg->DefaultExt = "vnx";
    OpenDlg->Filter = "Varnix Files (*.vnx)|*.vnx";
    // ofFileMustExist makes the dialog refuse a name that has no file behind it.
    OpenDlg->Options = ofHideReadOnly | ofFileMustExist | ofEnableSizing;

    // ---- The timers (a timer due with another ticks in this order).
    NextTimer = MakeTimer(this, "NextTimer", 200, true);
    DiceAnimTimer = MakeTimer(this, "DiceAnimTimer", 10, true);
    // The six computer timers start off, so the computer player makes no move until one of them is
    // switched on. The other four start on, though they have no handlers until BindEvents runs.
    ComputerRollTimer = MakeTimer(this, "ComputerRollTimer", 400, false);
    ComputerBuyTimer = MakeTimer(this, "ComputerBuyTimer", 2, false);
    ComputerLayTimer = MakeTimer(this, "ComputerLayTimer", 1, false);
    ComputerEndTurnTimer = MakeTimer(this, "ComputerEndTurnTimer", 500, false);
    ComputerUnbuyTimer = MakeTimer(this, "ComputerUnbuyTimer", 10000, false);
    ComputerUnbuy2Timer = MakeTimer(this, "ComputerUnbuy2Timer", 100, false);
    WinFadeTimer = MakeTimer(this, "WinFadeTimer", 80, true);
    DisappearTimer = MakeTimer(this, "DisappearTimer", 100, true);

    // ---- The sounds: AsyncPlay false makes Play wait for the sound's end.
    BloopWav = MakeWav(this, "BloopWav", "bloop.wav", false);
    BuyWav = MakeWav(this, "BuyWav", "buy.wav", true);
    // The bloop, fruit and weather sounds hold up the code that plays them, while the others run
    // alongside it. Changing a flag therefore changes the pace of the game, not just the sound.
    BuyFruitWav = MakeWav(this, "BuyFruitWav", "buyfruit.wav", false);
    UnBuyWav = MakeWav(this, "UnBuyWav", "unbuy.wav", true);
    CantBuyWav = MakeWav(this, "CantBuyWav", "cantbuy.wav", true);
    Lay1Wav = MakeWav(this, "Lay1Wav", "lay1.wav", true);
    Lay2Wav = MakeWav(this, "Lay2Wav", "lay2.wav", true);
    FruitLayWav = MakeWav(this, "FruitLayWav", "fruitlay.wav", false);
    SunWav = MakeWav(this, "SunWav", "sun.wav", false);
    RainWav = MakeWav(this, "RainWav", "rain.wav", false);
    WindWav = MakeWav(this, "WindWav", "wind.wav", false);
    SunRainWav = MakeWav(this, "SunRainWav", "sunrain.wav", false);
    ClickWav = MakeWav(this, "ClickWav", "click.wav", true);
}

// The lambdas capture the form itself, so they must not outlive it; the components that hold them
// are owned by the form. A new control needs a line here as well as in CreateComponents, or it
// will not respond.
void TForm1::BindEvents() {
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnPaint = [this](TObject* s) { FormPaint(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    // Receives presses on the window's own surface, with x and y counted from the corner of the
    // client area. A press on a panel or button goes to that control instead.
    OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FormMouseDown(s, b, sh, x, y);
    };

    LeafImage->OnClick = [this](TObject* s) { LeafImageClick(s); };
    StemImage->OnClick = [this](TObject* s) { StemImageClick(s); };
    RootImage->OnClick = [this](TObject* s) { RootImageClick(s); };
    TrunkImage->OnClick = [this](TObject* s) { TrunkImageClick(s); };
    FruitImage->OnClick = [this](TObject* s) { FruitImageClick(s); };

    RollButton->OnClick = [this](TObject* s) { RollButtonClick(s); };
    EndButton->OnClick = [this](TObject* s) { EndButtonClick(s); };
    NewButton->OnClick = [this](TObject* s) { NewButtonClick(s); };

    AdvertPanel1->OnClick = [this](TObject* s) { AdvertPanel1Click(s); };
    AdvertPanel3->OnClick = [this](TObject* s) { AdvertPanel3Click(s); };
    AdvertPanel4->OnClick = [this](TObject* s) { AdvertPanel4Click(s); };

    New1->OnClick = [this](TObject* s) { New1Click(s); };
    Open1->OnClick = [this](TObject* s) { Open1Click(s); };
    Save1->OnClick = [this](TObject* s) { Save1Click(s); };
    SaveAs1->OnClick = [this](TObject* s) { SaveAs1Click(s); };
    // Exit1 has no handler: choosing it does nothing.
    Preferences1->OnClick = [this](TObject* s) { Preferences1Click(s); };

    NextTimer->OnTimer = [this](TObject* s) { NextTimerTimer(s); };
    DiceAnimTimer->OnTimer = [this](TObject* s) { DiceAnimTimerTimer(s); };
    ComputerRollTimer->OnTimer = [this](TObject* s) { ComputerRollTimerTimer(s); };
    ComputerBuyTimer->OnTimer = [this](TObject* s) { ComputerBuyTimerTimer(s); };
    ComputerLayTimer->OnTimer = [this](TObject* s) { ComputerLayTimerTimer(s); };
    ComputerEndTurnTimer->OnTimer = [this](TObject* s) { ComputerEndTurnTimerTimer(s); };
    ComputerUnbuyTimer->OnTimer = [this](TObject* s) { ComputerUnbuyTimerTimer(s); };
    // ComputerUnbuy2Timer has no handler: nothing switches it on.
    WinFadeTimer->OnTimer = [this](TObject* s) { WinFadeTimerTimer(s); };
    DisappearTimer->OnTimer = [this](TObject* s) { DisappearTimerTimer(s); };
}

// Lays out the strip above the board from the client width: the
// instruction line and the link strip span it (one pixel more), the two
// headers share it, and the link panels follow the headers.
void TForm1::FormResize(TObject*) {
    const int w = ClientWidth - InfoPanel->Width;
    InstructionPanel->Width = w + 1;
    // The halves are rounded down and then widened by one. At the starting size w is 942 - 249 =
    // 693, so each header gets 347 and the pair 694, one more than w; an even w of 700 gives 351
    // each, two more than w.
    BigPanel1->Width = w / 2 + 1;
    BigPanel2->Width = w / 2 + 1;
    // Needs the width just given to BigPanel1: 249 + 347 = 596, which puts the right edge at 943.
    BigPanel2->Left = InfoPanel->Width + BigPanel1->Width;
    AdvertPanel->Width = w + 1;
    AdvertPanel1->Width = BigPanel1->Width / 2;
    AdvertPanel3->Width = BigPanel2->Width / 2;
    // Takes what AdvertPanel3 leaves, so an odd width loses no pixel: 347 splits into 173 and 174.
    AdvertPanel4->Width = BigPanel2->Width - AdvertPanel3->Width;
    // Counted inside AdvertPanel, so the side panel's width is not added. With the numbers above,
    // AdvertPanel3 starts at 347 and AdvertPanel4 at 520, ending at 694, the full width of the
    // strip; the stretch from 173 to 347 stays empty.
    AdvertPanel3->Left = AdvertPanel1->Left + BigPanel1->Width;
    AdvertPanel4->Left = AdvertPanel3->Left + AdvertPanel3->Width;
    // Repaints the whole window at once, not just the area that the resize has uncovered.
    Refresh();
}
