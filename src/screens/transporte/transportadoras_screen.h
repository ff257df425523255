#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/transportadora_model.h"
#include "services/empresa/receita_ws_service.h"

class AppDataTable;
class AppDropdown;
class AppFilterDropdown;
class AppFormFooter;
class AppSwitch;
class AppTextField;
class Database;
class ListActionBar;
class OutboxPort;
class PoliticaExclusaoTransporte;
class QStackedWidget;
class QVBoxLayout;

struct TransportadorasDependencias {
  std::shared_ptr<Database> database;              // none: the process-wide one
  OutboxPort* outbox = nullptr;                    // none: the synchronisation's
  PoliticaExclusaoTransporte* politica = nullptr;  // none: the operation policy
  std::function<ReceitaWsEmpresa(const QString&)> consultarCnpj;  // none: the public service
  QString cepBaseUrl;                                             // empty: the setting
  std::optional<QString> empresaId;                               // none: the main company's
};

class TransportadorasScreen;

// A carrier, new or edited, with the postal-code and CNPJ look-ups; each look-up only flags
// its own field as busy and fills what it found.
class TransportadoraFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TransportadoraFormPage)

 public:
  TransportadoraFormPage(std::optional<TransportadoraModel> t, TransportadorasDependencias deps,
                         std::function<void()> sair, std::function<void()> fechar, QWidget* parent = nullptr);
  ~TransportadoraFormPage() override;

  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  AppDropdown* ufEndereco() const { return uf_; }
  AppDropdown* ufPlaca() const { return ufPlaca_; }
  QString ufEnderecoAtual() const { return ufAtual_; }
  QString ufPlacaAtual() const { return ufPlacaAtual_; }
  bool buscandoCep() const { return buscandoCep_; }
  bool buscandoCnpj() const { return buscandoCnpj_; }

  // The field messages; true when every field passes.
  bool validar();
  // The record the form holds, built from its fields over the edited carrier.
  TransportadoraModel montar() const;
  void salvar();
  void excluir();
  void consultarCep();
  void consultarCnpj();

 signals:
  void consultaConcluida();

 private:
  void setUfEndereco(const QString& uf);
  void setUfPlaca(const QString& uf);

  std::optional<TransportadoraModel> original_;
  TransportadorasDependencias deps_;
  std::function<void()> sair_, fechar_;
  QHash<QString, AppTextField*> campos_;
  AppDropdown* uf_ = nullptr;
  AppDropdown* ufPlaca_ = nullptr;
  AppSwitch* ativo_ = nullptr;
  AppFormFooter* rodape_ = nullptr;
  QString ufAtual_ = QStringLiteral("SP");
  QString ufPlacaAtual_ = QStringLiteral("SP");
  bool ativoAtual_ = true;
  bool buscandoCep_ = false;
  bool buscandoCnpj_ = false;
  bool salvando_ = false;
};

// "Transportadoras": the carriers with their totals, search and status filter, and the
// carrier form in the list's place.
class TransportadorasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TransportadorasScreen)

 public:
  using Dependencias = TransportadorasDependencias;
  explicit TransportadorasScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~TransportadorasScreen() override;

  void carregar();
  void setBusca(const QString& texto);
  void setFiltroStatus(const QString& filtro);  // "TODOS", "ATIVOS", "INATIVOS"
  void limparFiltros();
  void alternarStatus(const TransportadoraModel& t);
  void excluir(const TransportadoraModel& t);
  void abrirFormulario(const std::optional<TransportadoraModel>& t);
  TransportadoraFormPage* formulario() const { return form_.data(); }
  const QList<TransportadoraModel>& lista() const { return lista_; }
  AppDataTable* tabela() const { return tabela_; }
  int total() const { return total_; }
  int ativas() const { return ativas_; }

 private:
  void construir();
  void atualizar();
  void fecharFormulario(bool recarregar);

  Dependencias deps_;
  QList<TransportadoraModel> lista_;
  QString busca_;
  QString filtro_ = QStringLiteral("TODOS");
  int total_ = 0, ativas_ = 0, inativas_ = 0;
  QStackedWidget* pilha_ = nullptr;
  QWidget* listaPagina_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* status_ = nullptr;
  QPointer<TransportadoraFormPage> form_;
};
