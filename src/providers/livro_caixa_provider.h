#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/livro_caixa_model.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/livro_caixa_repository.h"

class Database;

// The cash book of a period with its running balance, and the period, account, type and
// search filters the cash-book screen sets.
class LivroCaixaProvider : public AppStateHolder, public CarregaLivroCaixa {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LivroCaixaProvider)

 public:
  // An empty database means the process-wide one.
  LivroCaixaProvider(std::shared_ptr<Database> database, OutboxPort& outbox, QObject* parent = nullptr);
  ~LivroCaixaProvider() override;

  bool isCarregando() const { return carregando_; }
  QList<LivroCaixaModel> lancamentos() const { return lancamentos_; }
  qint64 saldoAnteriorCentavos() const { return saldoAnterior_; }
  const QString& periodo() const { return periodo_; }
  const std::optional<QDate>& dataInicio() const { return inicio_; }
  const std::optional<QDate>& dataFim() const { return fim_; }

  void carregarLancamentos() override { carregarLancamentos(false); }
  // Never throws: a failed load keeps what it had not yet replaced.
  void carregarLancamentos(bool forcarSincronizacaoHistorico);
  // HOJE, ESTA_SEMANA, ESTE_MES, MES_PASSADO, ESTE_ANO, TUDO; PERSONALIZADO keeps the dates.
  void aplicarDatasPredefinidas(const QString& periodo, const QDate& hoje = QDate::currentDate());
  void setFiltroPeriodo(const QString& periodo, const std::optional<QDate>& inicio = std::nullopt,
                        const std::optional<QDate>& fim = std::nullopt);
  void setTipoFiltro(const QString& tipo);
  void setLocalContaId(const std::optional<QString>& id);
  void setSearchQuery(const QString& busca);
  const std::optional<QString>& localContaId() const { return localContaId_; }
  const QString& tipoFiltro() const { return tipo_; }
  const QString& busca() const { return busca_; }

  // Each writes through the repository, then reloads; false with the reason in `erro`.
  bool adicionarLancamento(const LivroCaixaModel& lancamento);
  bool editarLancamento(const LivroCaixaModel& lancamento);
  // True also when no live entry had the id.
  bool excluirLancamento(const QString& id);
  bool realizarTransferencia(const LivroCaixaRepository::Transferencia& t);
  const QString& erro() const { return erro_; }

  // Over the loaded entries, in centavos.
  qint64 totalEntradasCentavos() const;
  qint64 totalSaidasCentavos() const;
  qint64 saldoPeriodoCentavos() const { return totalEntradasCentavos() - totalSaidasCentavos(); }
  qint64 saldoAtualAcumuladoCentavos() const { return saldoAnterior_ + saldoPeriodoCentavos(); }

 private:
  LivroCaixaRepository repo_;
  bool carregando_ = false;
  QList<LivroCaixaModel> lancamentos_;
  qint64 saldoAnterior_ = 0;
  QString periodo_ = QStringLiteral("ESTE_MES");
  std::optional<QDate> inicio_;
  std::optional<QDate> fim_;
  bool contaNosTotais(const LivroCaixaModel& l) const;

  std::optional<QString> localContaId_;
  QString tipo_ = QStringLiteral("TODOS");
  QString busca_;
  QString erro_;

  template <typename F>
  bool operacao(const QString& prefixo, F&& f);
};
