#pragma once

#include <QString>

#include <optional>

#include "services/printing/falha_impressao.h"

class AppConfirmDialog;
class QWidget;

// The one place a print that failed is shown: what was not printed and why, what to do,
// and, when the document could be rendered, "Abrir PDF" (the desktop's viewer) and "Salvar
// PDF" (where the user chooses). Receipts, closings, labels and the print dialog all end here.
class AvisoFalhaImpressao {
 public:
  // Opens the notice over `tela` (or the active window); UI thread.
  static AppConfirmDialog* mostrar(QWidget* tela, const FalhaImpressao& falha);
  // The print queue's failures told on the screen: the sale's own copies as a floating card that
  // leaves the keyboard to the counter (the next scan must not land in a notice), the others by
  // mostrar().
  static void contar(const FalhaImpressao& falha);
  // A receipt of the printer markup that was not printed: its PDF made from the text.
  static AppConfirmDialog* mostrarCupom(QWidget* tela, const QString& oQue, const QString& motivo, const QString& texto,
                                        const QString& nomePdf);
  // Writes the PDF under an unguessable name in the user's own folder; the file read back, or none.
  static std::optional<QString> gravarPdfTemporario(const FalhaImpressao& falha);
  // That folder, open to this user only; none when it cannot be made so.
  static std::optional<QString> pastaDosPdfs();
};
