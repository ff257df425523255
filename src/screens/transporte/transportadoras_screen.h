#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/transportadora_model.h"
#include "screens/transporte/cadastro_transporte_tela.h"
#include "services/empresa/receita_ws_service.h"

class AppDropdown;
class AppFilterDropdown;
class AppSwitch;
class Database;
class OutboxPort;
class PoliticaExclusaoTransporte;

struct TransportadorasDependencias {
  std::shared_ptr<Database> database;                             // none: the process-wide one
  OutboxPort* outbox = nullptr;                                   // none: the synchronisation's
  PoliticaExclusaoTransporte* politica = nullptr;                 // none: the operation policy
  std::function<ReceitaWsEmpresa(const QString&)> consultarCnpj;  // none: the public service
  QString cepBaseUrl;                                             // empty: the setting
  std::optional<QString> empresaId;                               // none: the main company's
};

class TransportadorasScreen;

// A carrier, new or edited, with the postal-code and CNPJ look-ups; each look-up only flags
// its own field as busy and fills what it found.
class TransportadoraFormPage : public CadastroTransporteForm<TransportadoraModel, TransportadorasDependencias> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TransportadoraFormPage)

 public:
  TransportadoraFormPage(std::optional<TransportadoraModel> t, TransportadorasDependencias deps,
                         std::function<void()> sair, std::function<void()> fechar, QWidget* parent = nullptr);
  ~TransportadoraFormPage() override;

  AppDropdown* ufEndereco() const { return uf_; }
  AppDropdown* ufPlaca() const { return ufPlaca_; }
  QString ufEnderecoAtual() const { return ufAtual_; }
  QString ufPlacaAtual() const { return ufPlacaAtual_; }
  bool buscandoCep() const { return buscandoCep_; }
  bool buscandoCnpj() const { return buscandoCnpj_; }

  bool validar() override;
  TransportadoraModel montar() const override;
  void salvar() override;
  void excluir() override;
  void consultarCep();
  void consultarCnpj();

 signals:
  void consultaConcluida();

 private:
  void setUfEndereco(const QString& uf);
  void setUfPlaca(const QString& uf);

  AppDropdown* uf_ = nullptr;
  AppDropdown* ufPlaca_ = nullptr;
  AppSwitch* ativo_ = nullptr;
  QString ufAtual_ = QStringLiteral("SP");
  QString ufPlacaAtual_ = QStringLiteral("SP");
  bool ativoAtual_ = true;
  bool buscandoCep_ = false;
  bool buscandoCnpj_ = false;
};

// "Transportadoras": the carriers with their totals, search and status filter, and the
// carrier form in the list's place.
class TransportadorasScreen
    : public CadastroTransporteLista<TransportadoraModel, TransportadoraFormPage, TransportadorasDependencias> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TransportadorasScreen)

 public:
  explicit TransportadorasScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~TransportadorasScreen() override;

  void setFiltroStatus(const QString& filtro);  // "TODOS", "ATIVOS", "INATIVOS"
  void alternarStatus(const TransportadoraModel& t);
  void excluir(const TransportadoraModel& t) override;
  int total() const { return total_; }
  int ativas() const { return ativas_; }

 protected:
  QList<TransportadoraModel> ler(const QString& termo) override;
  QVariantMap linha(const TransportadoraModel& t) const override;
  QList<SummaryCardItem> totais() const override;
  bool filtrando() const override;
  void redefinirFiltros() override;
  void falhaCarga(const QString& motivo) override;
  std::optional<AppDataColumn> colunaAcoes() override;

 private:
  QString filtro_ = QStringLiteral("TODOS");
  int total_ = 0, ativas_ = 0, inativas_ = 0;
  AppFilterDropdown* status_ = nullptr;
};
