#pragma once

// The QR scan page that the "@scan" items push. For now an empty page: the camera view and
// what the page does with a code it reads come with the scanner itself.
#include "ui/ViewController.h"

class KXScanViewController : public ui::ViewController {
public:
    KXScanViewController();
};
