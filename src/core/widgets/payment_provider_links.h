#pragma once

#include <QString>

class QWidget;

// The providers' public pages the payment dialogs point to, and how any such address is
// opened: in the browser, else copied to the clipboard with a notice.
namespace PaymentProviderLinks {

inline const QString kMercadoPagoDevelopers = QStringLiteral("https://www.mercadopago.com.br/developers/");
inline const QString kMercadoPagoPainel = QStringLiteral("https://www.mercadopago.com.br/developers/panel/app");
inline const QString kMercadoPagoCredenciais =
    QStringLiteral("https://www.mercadopago.com.br/developers/pt/docs/credentials");
inline const QString kStoneConnect = QStringLiteral("https://conta.stone.com.br/");
inline const QString kStoneAjuda = QStringLiteral("https://ajuda.stone.com.br/");
inline const QString kStoneSite = QStringLiteral("https://www.stone.com.br/");

// When the shell does not open it and `contexto` is still shown, the address goes to the
// clipboard and an information toast says so.
void abrirUrlOuCopiar(QWidget* contexto, const QString& endereco);

}  // namespace PaymentProviderLinks
