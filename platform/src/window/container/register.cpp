// Registers the container, value set, spin button and slider classes, their
// template style names and class statements when the window system starts.
#include "pm/win.h"
#include "window/container/container.h"
#include "window/slider/slider.h"
#include "window/spinbutton/spinbutton.h"
#include "window/valueset/valueset.h"

namespace {

using pm::win::StyleName;

// Pairs the spelling of each style with its bits, in one flat table for all four classes. The
// compiler does not compare the two halves of a row, so a string that drifts from its constant
// yields the wrong bits without an error. As a constexpr array it needs no run-time initialization
// and is ready whenever registerClasses runs.
constexpr StyleName kStyleNames[] = {
    // Containers.
    {"CCS_EXTENDSEL", CCS_EXTENDSEL},
    {"CCS_MULTIPLESEL", CCS_MULTIPLESEL},
    {"CCS_SINGLESEL", CCS_SINGLESEL},
    {"CCS_AUTOPOSITION", CCS_AUTOPOSITION},
    {"CCS_VERIFYPOINTERS", CCS_VERIFYPOINTERS},
    {"CCS_READONLY", CCS_READONLY},
    {"CCS_MINIRECORDCORE", CCS_MINIRECORDCORE},
    {"CCS_MINIICONS", CCS_MINIICONS},
    {"CCS_NOCONTROLPTR", CCS_NOCONTROLPTR},
    // Value sets.
    {"VS_BITMAP", VS_BITMAP},
    {"VS_ICON", VS_ICON},
    {"VS_TEXT", VS_TEXT},
    {"VS_RGB", VS_RGB},
    {"VS_COLORINDEX", VS_COLORINDEX},
    {"VS_BORDER", VS_BORDER},
    {"VS_ITEMBORDER", VS_ITEMBORDER},
    {"VS_SCALEBITMAPS", VS_SCALEBITMAPS},
    {"VS_RIGHTTOLEFT", VS_RIGHTTOLEFT},
    {"VS_OWNERDRAW", VS_OWNERDRAW},
    // Spin buttons.
    {"SPBS_ALLCHARACTERS", SPBS_ALLCHARACTERS},
    {"SPBS_NUMERICONLY", SPBS_NUMERICONLY},
    {"SPBS_READONLY", SPBS_READONLY},
    {"SPBS_JUSTLEFT", SPBS_JUSTLEFT},
    {"SPBS_JUSTRIGHT", SPBS_JUSTRIGHT},
    {"SPBS_JUSTCENTER", SPBS_JUSTCENTER},
    {"SPBS_MASTER", SPBS_MASTER},
    {"SPBS_SERVANT", SPBS_SERVANT},
    {"SPBS_NOBORDER", SPBS_NOBORDER},
    {"SPBS_PADWITHZEROS", SPBS_PADWITHZEROS},
    {"SPBS_FASTSPIN", SPBS_FASTSPIN},
    // Sliders.
    {"SLS_HORIZONTAL", SLS_HORIZONTAL},
    {"SLS_VERTICAL", SLS_VERTICAL},
    {"SLS_CENTER", SLS_CENTER},
    {"SLS_BOTTOM", SLS_BOTTOM},
    {"SLS_TOP", SLS_TOP},
    {"SLS_LEFT", SLS_LEFT},
    {"SLS_RIGHT", SLS_RIGHT},
    {"SLS_SNAPTOINCREMENT", SLS_SNAPTOINCREMENT},
    {"SLS_BUTTONSBOTTOM", SLS_BUTTONSBOTTOM},
    {"SLS_BUTTONSTOP", SLS_BUTTONSTOP},
    {"SLS_BUTTONSLEFT", SLS_BUTTONSLEFT},
    {"SLS_BUTTONSRIGHT", SLS_BUTTONSRIGHT},
    {"SLS_OWNERDRAW", SLS_OWNERDRAW},
    {"SLS_READONLY", SLS_READONLY},
    {"SLS_RIBBONSTRIP", SLS_RIBBONSTRIP},
    {"SLS_HOMEBOTTOM", SLS_HOMEBOTTOM},
    {"SLS_HOMETOP", SLS_HOMETOP},
    {"SLS_HOMELEFT", SLS_HOMELEFT},
    {"SLS_HOMERIGHT", SLS_HOMERIGHT},
    {"SLS_PRIMARYSCALE1", SLS_PRIMARYSCALE1},
    {"SLS_PRIMARYSCALE2", SLS_PRIMARYSCALE2},
};

// Each of the four classes appears twice here: once with its window procedure and once as an alias
// for its spelled-out name. A new class needs both lines, plus rows in kStyleNames for its styles.
void registerClasses() {
  // Taken from the pointer type rather than written as a number, so the slot fits a whole pointer
  // on 32-bit and 64-bit builds alike.
  const ULONG ptr = sizeof(PVOID);  // the QWL_USER slot every control keeps
  WinRegisterClass(0, WC_CONTAINER, pm::container::ContainerWndProc, CS_PUBLIC, ptr);
  WinRegisterClass(0, WC_VALUESET, pm::valueset::ValueSetWndProc, CS_PUBLIC, ptr);
  WinRegisterClass(0, WC_SPINBUTTON, pm::spinbutton::SpinButtonWndProc, CS_PUBLIC, ptr);
  WinRegisterClass(0, WC_SLIDER, pm::slider::SliderWndProc, CS_PUBLIC, ptr);
  pm::win::registerStyleNames(kStyleNames);
  pm::win::registerClassAlias("WC_CONTAINER", WC_CONTAINER, 0);
  pm::win::registerClassAlias("WC_VALUESET", WC_VALUESET, 0);
  pm::win::registerClassAlias("WC_SPINBUTTON", WC_SPINBUTTON, 0);
  pm::win::registerClassAlias("WC_SLIDER", WC_SLIDER, 0);
}

// Nothing refers to this object by name, yet it must stay: its constructor, run during static
// initialization, is the only place that hands registerClasses over. Without it the four classes
// would stay unregistered.
const pm::win::StartupRegistration registration{registerClasses};

}  // namespace
