#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/perfil_fiscal_ibscbs_model.h"
#include "models/regra_fiscal_ibscbs_model.h"

class Database;

// The IBS/CBS profiles and their rules. Both tables are received from the central server:
// local writes queue no outbox entry. Rows with `deletado_em` are left out of every read.
// NCM targets are compared by their digits ("2202.10.00" is "22021000").
class IbsCbsRepository {
 public:
  IbsCbsRepository();  // the process-wide database
  explicit IbsCbsRepository(std::shared_ptr<Database> db);

  // A count raised by every write that can change a product's profile: a profile, a rule, a
  // product. What was resolved under an older count is stale.
  static quint64 geracaoAlteracoes();
  static void registrarAlteracao();

  // The company's active default profile (or one without company), else the oldest active
  // profile of any company; none only when no profile is active.
  std::optional<PerfilFiscalIbsCbsModel> obterPerfilPadrao(const std::optional<QString>& empresaId) const;
  std::optional<PerfilFiscalIbsCbsModel> obterPerfilPorId(const QString& id) const;
  // Defaults first, then by name.
  QList<PerfilFiscalIbsCbsModel> listarPerfis(bool apenasAtivos) const;
  // Inserts, replacing a row with the same id.
  void salvarPerfil(const PerfilFiscalIbsCbsModel& perfil) const;
  // Throws "Perfil fiscal de origem não encontrado." for an unknown id.
  PerfilFiscalIbsCbsModel duplicarPerfil(const QString& id, const QString& novoNome) const;
  // Deactivates the profile; its rules stay but no longer resolve.
  void excluirPerfil(const QString& id) const;

  // The active rule of highest priority for the target, of the company or of none, whose
  // profile is active; with that profile attached.
  std::optional<RegraFiscalIbsCbsModel> obterRegraPorAlvo(TipoAlvoRegraIbsCbs tipoAlvo, const QString& alvoId,
                                                          const std::optional<QString>& empresaId) const;
  // Updates the active rule of the same target and company (a rule without company matches
  // only rules without company), else inserts it; an NCM target is stored as its digits.
  void salvarRegra(const RegraFiscalIbsCbsModel& regra) const;
  // The active, not deleted NCM rules bound to the profile, oldest first.
  QList<RegraFiscalIbsCbsModel> listarRegrasNcmDoPerfil(const QString& perfilId) const;
  // An NCM rule of no company at the default priority; the number of products it reaches.
  int aplicarRegraEmLote(const QString& ncm, const QString& perfilId) const;
  // Active, not deleted products whose NCM has these digits.
  int contarImpactoLote(const QString& ncm) const;
  // Active products by NCM (null as "SEM_NCM") with the NCM's rule and profile, when any:
  // keys ncm_codigo, total_produtos, regra_id, perfil_id, perfil_nome, cst_ibscbs, cclass_trib.
  QList<QVariantMap> listarAgrupadoPorNcm() const;
  // totalProdutos, produtosSemNcm, produtosComExcecao, produtosCobertos,
  // percentualCoberturaProdutos, temPadraoEmpresa, totalRegrasNcm, totalServicos,
  // percentualCoberturaServicos.
  QVariantMap obterEstatisticasCobertura() const;

  // The digits of an NCM text.
  static QString digitosNcm(const QString& ncm);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> db_;
};
