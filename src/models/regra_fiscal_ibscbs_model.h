#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/perfil_fiscal_ibscbs_model.h"

// What a rule binds a profile to, in the order the resolver and the screens show them.
enum class TipoAlvoRegraIbsCbs { produto, ncm, categoria, servico, nbs, listaServico, natureza, padraoEmpresa };

namespace TipoAlvoRegra {
QString texto(TipoAlvoRegraIbsCbs tipo);  // "PRODUTO", "NCM", ... "PADRAO_EMPRESA"
// Upper-cased comparison; any other text, or none, is the company default.
TipoAlvoRegraIbsCbs fromString(const QString& texto);
int prioridadePadrao(TipoAlvoRegraIbsCbs tipo);
}  // namespace TipoAlvoRegra

// One rule of `regras_fiscais_ibscbs`: the target (`tipoAlvo`, `alvoId`) and the profile bound.
struct RegraFiscalIbsCbsModel {
  QString id;
  std::optional<QString> empresaId;  // none: every company
  TipoAlvoRegraIbsCbs tipoAlvo = TipoAlvoRegraIbsCbs::padraoEmpresa;
  QString alvoId;
  QString perfilId;
  int prioridade = 20;
  std::optional<QDate> vigenciaInicio;
  std::optional<QDate> vigenciaFim;
  bool ativo = true;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  std::optional<PerfilFiscalIbsCbsModel> perfil;  // filled by the look-up by target

  // A new v7 id, the target type's default priority unless given, timestamps now.
  static RegraFiscalIbsCbsModel nova(TipoAlvoRegraIbsCbs tipoAlvo, const QString& alvoId, const QString& perfilId,
                                     std::optional<int> prioridade = std::nullopt);
  static RegraFiscalIbsCbsModel fromMap(const QVariantMap& row,
                                        const std::optional<PerfilFiscalIbsCbsModel>& perfil = std::nullopt);
  // The eleven stored columns (`deletado_em` is not written here).
  QVariantMap toMap() const;
};
