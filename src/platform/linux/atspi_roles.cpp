/*
 * Picks an AX name in two steps. Text that is both editable and implements the Text interface is
 * decided first, where only the password and combo box roles change the answer. Otherwise the role
 * alone chooses, and an unlisted role falls back to static text or unknown depending on the Text
 * interface.
 */
#include "platform/linux/atspi_roles.hpp"

namespace orvik::platform::linux_atspi {

std::string_view ax_role_for(const RoleFacts& f) {
    // Example: a GtkEntry with role TEXT that is editable, single-line and has the Text interface
    // gives AXTextField; the same object with MULTI_LINE gives AXTextArea.
    if (f.has_text && f.editable) {
        switch (f.role) {
            case ATSPI_ROLE_PASSWORD_TEXT: return "AXSecureTextField";
            // Only an editable combo box with text lands here; any other combo box falls through
            // to AXPopUpButton below.
            case ATSPI_ROLE_COMBO_BOX: return "AXComboBox";
            default: return f.multi_line ? "AXTextArea" : "AXTextField";
        }
    }
    switch (f.role) {
        // A password field is secure even when it lacks EDITABLE or the Text interface.
        case ATSPI_ROLE_PASSWORD_TEXT: return "AXSecureTextField";
        // A terminal takes pasted text though it does not call itself editable.
        case ATSPI_ROLE_TERMINAL: return "AXTextArea";
        case ATSPI_ROLE_DOCUMENT_WEB: return "AXWebArea";
        case ATSPI_ROLE_DOCUMENT_FRAME:
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_DOCUMENT_EMAIL:
        case ATSPI_ROLE_DOCUMENT_PRESENTATION:
        case ATSPI_ROLE_DOCUMENT_SPREADSHEET: return "AXDocument";
        case ATSPI_ROLE_FRAME:
        case ATSPI_ROLE_WINDOW:
        case ATSPI_ROLE_DIALOG:
        case ATSPI_ROLE_ALERT:
        case ATSPI_ROLE_FILE_CHOOSER: return "AXWindow";
        case ATSPI_ROLE_SCROLL_PANE:
        case ATSPI_ROLE_VIEWPORT: return "AXScrollArea";
        case ATSPI_ROLE_PANEL:
        case ATSPI_ROLE_FILLER:
        case ATSPI_ROLE_SECTION:
        case ATSPI_ROLE_GROUPING:
        case ATSPI_ROLE_FORM:
        case ATSPI_ROLE_LANDMARK:
        case ATSPI_ROLE_ARTICLE:
        case ATSPI_ROLE_BLOCK_QUOTE:
        case ATSPI_ROLE_SPLIT_PANE:
        case ATSPI_ROLE_LAYERED_PANE:
        case ATSPI_ROLE_ROOT_PANE:
        case ATSPI_ROLE_INTERNAL_FRAME: return "AXGroup";
        case ATSPI_ROLE_APPLICATION: return "AXApplication";
        case ATSPI_ROLE_PUSH_BUTTON:
        case ATSPI_ROLE_TOGGLE_BUTTON: return "AXButton";
        case ATSPI_ROLE_CHECK_BOX: return "AXCheckBox";
        case ATSPI_ROLE_RADIO_BUTTON: return "AXRadioButton";
        case ATSPI_ROLE_COMBO_BOX: return "AXPopUpButton";
        case ATSPI_ROLE_LINK: return "AXLink";
        case ATSPI_ROLE_IMAGE:
        case ATSPI_ROLE_ICON: return "AXImage";
        case ATSPI_ROLE_LIST:
        case ATSPI_ROLE_LIST_BOX: return "AXList";
        case ATSPI_ROLE_TABLE:
        case ATSPI_ROLE_TREE_TABLE: return "AXTable";
        case ATSPI_ROLE_TREE: return "AXOutline";
        case ATSPI_ROLE_MENU_BAR: return "AXMenuBar";
        case ATSPI_ROLE_MENU: return "AXMenu";
        case ATSPI_ROLE_MENU_ITEM:
        case ATSPI_ROLE_CHECK_MENU_ITEM:
        case ATSPI_ROLE_RADIO_MENU_ITEM: return "AXMenuItem";
        case ATSPI_ROLE_TOOL_BAR: return "AXToolbar";
        case ATSPI_ROLE_SLIDER: return "AXSlider";
        case ATSPI_ROLE_SCROLL_BAR: return "AXScrollBar";
        case ATSPI_ROLE_PAGE_TAB_LIST: return "AXTabGroup";
        case ATSPI_ROLE_HEADING: return "AXHeading";
        default: break;
    }
    // Example: role LABEL with the Text interface gives AXStaticText; without it, AXUnknown.
    return f.has_text ? "AXStaticText" : "AXUnknown";
}

}  // namespace orvik::platform::linux_atspi
