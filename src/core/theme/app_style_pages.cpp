// Rules of the cards, small display widgets, page headers and form pages. Placeholders
// (@PRIMARY@ ...) are filled in by styleSheet().
#include "core/theme/app_style.h"

namespace AppStyle {

QString pagesSheet() {
  return QStringLiteral(R"(
/* cards and small display widgets */
QLabel#loadingMessage { color: #64748B; font-size: 13px; font-weight: 600; }
QLabel#emptyStateIcon { color: #94A3B8; background-color: #F1F5F9; border-radius: 40px; }
QLabel#emptyStateTitle { color: #0F172A; font-size: 16px; font-weight: 600; }
QLabel#emptyStateSubtitle { color: #64748B; font-size: 12px; }
QLabel#toggleCardTitle { color: #0F172A; font-size: 14px; font-weight: 700; }
QLabel#toggleCardDescription { color: #64748B; font-size: 12px; }
QLabel#toggleCardStatus { color: #94A3B8; font-size: 12px; font-weight: 700; }
QLabel#toggleCardStatus[on="true"] { color: @PRIMARY@; }

/* page headers, totals and frames */
QWidget#appPageBody { background-color: palette(window); }
QWidget#appPageHeader, QWidget#adminTopBar { background-color: #FFFFFF; border-bottom: 1px solid #E2E8F0; }
QLabel#pageHeaderTitle { color: #0F172A; font-size: 22px; font-weight: 700; }
QLabel#pageHeaderSubtitle { color: #64748B; font-size: 12px; font-weight: 500; }
QWidget#summaryCard { background-color: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 12px; }
QLabel#summaryTitle { color: #94A3B8; font-size: 10.5px; font-weight: 700; }
QLabel#summaryItemTitle { color: #64748B; font-size: 11px; font-weight: 700; }
QWidget#summaryDivider { background-color: #E2E8F0; }
QLabel#adminBackIcon, QLabel#adminBackLabel { color: #64748B; font-size: 13px; }
QLabel#adminTitle { color: #0F172A; font-size: 20px; font-weight: 700; }
QLabel#adminSubtitle { color: #64748B; font-size: 12px; }

/* form pages */
QScrollArea#formScroll { background: transparent; border: none; }
QWidget#formFooterBar { background-color: palette(base); border-top: 1px solid #E2E8F0; }
QLabel#formHintIcon { color: #94A3B8; }
QLabel#formHint { color: #64748B; font-size: 12px; font-weight: 500; }
QWidget#formSectionCard { background-color: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 12px; }
QLabel#formSectionTitle { color: #0F172A; font-size: 12px; font-weight: 700; }
QLabel#formSectionSubtitle { color: #64748B; font-size: 12px; }
QWidget#formSectionLine { background-color: #F1F5F9; border: none; }
QLabel#fieldLabel { color: #64748B; font-size: 13px; font-weight: 500; }
)");
}

}  // namespace AppStyle
