/*
 * Tries the shell first and touches the clipboard only when that fails.
 */
#include "core/widgets/payment_provider_links.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"

namespace PaymentProviderLinks {

void abrirUrlOuCopiar(QWidget* contexto, const QString& endereco) {
  // Guards against the widget being destroyed during the shell call: the pointer then reads null
  // and nothing is copied.
  const QPointer<QWidget> ctx(contexto);
  if (SeletorArquivos::abrirEndereco(endereco)) return;
  if (!ctx || !ctx->isVisible()) return;
  QGuiApplication::clipboard()->setText(endereco);
  AppToast::info(ctx, QStringLiteral("Endereço copiado para a área de transferência!"));
}

}  // namespace PaymentProviderLinks
