#include "app/KXContentViewController.h"
