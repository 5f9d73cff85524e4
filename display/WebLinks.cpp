// The link panels: each plays the click sound and opens a page of the
// maker's web site in the desktop's browser.
#include "app/VarnixU.h"

namespace {

String PageAddress(const char* page) { return String(SiteAddress) + "/" + page + "?id=varnixprog"; }

}  // namespace

// The link click is the one sound that plays whatever the sound switches
// hold.
void TForm1::AdvertPanel1Click(TObject*) {
    ClickWav->Play();
    OpenWebPage(PageAddress("varnix.htm"));
}

void TForm1::AdvertPanel3Click(TObject*) {
    ClickWav->Play();
    OpenWebPage(PageAddress("tunes.htm"));
}

void TForm1::AdvertPanel4Click(TObject*) {
    ClickWav->Play();
    OpenWebPage(PageAddress("games.htm"));
}

void TForm1::OpenWebPage(const String& address) { OpenWebPageInBrowser(address); }
