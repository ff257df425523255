/*
 * Picks the right a document model needs for its issue and obtains that right, with a refusal
 * either thrown or handed back as text over the same check.
 */
#include "services/fiscal/ato_fiscal.h"

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"

namespace AtoFiscal {

QString direitoDeEmissao(const QString& modelo) {
  const QString m = modelo.trimmed();
  if (m == QLatin1String("65")) return QStringLiteral("FISCAL_NFCE_EMIT");
  if (m == QLatin1String("57")) return QStringLiteral("FISCAL_CTE_EMIT");
  if (m == QLatin1String("58")) return QStringLiteral("FISCAL_MDFE_EMIT");
  return QStringLiteral("FISCAL_NFE_EMIT");
}

std::optional<GuardaDeAcesso::Resultado> exigir(const QString& codigo, const QString& descricao,
                                                std::shared_ptr<Database> database) {
  // An empty result means the open scope already grants the right, so the caller has nothing to
  // hold; it is not a refusal.
  if (EscopoDeOperacao::concede(codigo)) return std::nullopt;
  return GuardaDeAcesso::exigir({.codigo = codigo, .descricao = descricao}, std::move(database));
}

std::optional<QString> exigirOuRecusa(std::optional<GuardaDeAcesso::Resultado>& ato, const QString& codigo,
                                      const QString& descricao, std::shared_ptr<Database> database) {
  try {
    ato = exigir(codigo, descricao, std::move(database));
  } catch (const AppException& e) {
    // Only a refusal turns into text; other AppExceptions go on to the caller, so a failure is not
    // shown as a denied right.
    if (e.codigo() != GuardaDeAcesso::kCodigoRecusa) throw;
    return e.mensagem();
  }
  return std::nullopt;
}

}  // namespace AtoFiscal
