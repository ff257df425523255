/*
 * Gatekeeper in front of the goods-receipt import: a document passes on to PreEntradaService only
 * when its access key has the right form, otherwise an exception carries the message.
 */
#include "services/compras/dfe_importacao_entrada.h"

#include <QRegularExpression>

#include "core/app_exception.h"
#include "services/compras/pre_entrada_service.h"

namespace DfeImportacaoEntrada {

bool chaveValida(const QString& chave) {
  // 6 + 12 + 26 makes the 44 characters; lowercase letters fail.
  static const QRegularExpression forma(QStringLiteral("^[0-9]{6}[0-9A-Z]{12}[0-9]{26}$"));
  return forma.match(chave).hasMatch();
}

PreEntradaModel importar(const DfeDocumentoModel& documento, const EmpresaModel& empresa,
                         const std::optional<QString>& usuarioId, const std::optional<QString>& usuarioNome) {
  // A missing key becomes empty text and fails the same check.
  const QString chave = documento.chaveAcesso.value_or(QString()).trimmed();
  if (!chaveValida(chave))
    throw AppException(QStringLiteral("Chave de acesso inválida: a NF-e precisa de uma chave de 44 caracteres para "
                                      "entrar na pré-entrada."));
  return PreEntradaService::instance().importarXmlParaPreEntrada(documento, empresa.cnpj, empresa.id, usuarioId,
                                                                 usuarioNome);
}

}  // namespace DfeImportacaoEntrada
