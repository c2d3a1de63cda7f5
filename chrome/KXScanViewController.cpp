#include "chrome/KXScanViewController.h"

KXScanViewController::KXScanViewController() = default;
