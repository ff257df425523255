#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/audit/audit_log_model.h"
#include "core/audit/audit_log_repository.h"

class AppDataTable;
class AppFilterDropdown;
class AppListPage;
class AppSearchField;
class ConfiguracaoProvider;
class CustomDateField;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class UsuarioProvider;

// The audit trail of the company: filters, a paged table (newest first, more rows as the
// user scrolls), a side panel with every detail of the selected record and the PDF and
// spreadsheet exports for users who may export.
class AuditoriaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AuditoriaScreen)

 public:
  static constexpr int kPagina = 50;

  struct Dependencias {
    // Absent holders are looked up in the main layout the screen is shown in.
    QPointer<UsuarioProvider> usuarios;
    QPointer<ConfiguracaoProvider> configuracoes;
    std::function<void()> onVoltar;                  // absent: the main layout's back navigation
    QString pastaDocumentos;                         // empty: the user's documents folder
    std::shared_ptr<AuditLogRepository> repository;  // absent: over the process-wide database
  };

  explicit AuditoriaScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~AuditoriaScreen() override;

  // The company every query and export uses: the logged-in user's company, else the
  // settings "cnpj_cpf", else "empresa_id", else "empresa-padrao".
  QString empresaId() const;
  bool podeExportar() const;

  const QList<AuditLogModel>& registros() const { return registros_; }
  int totalRegistros() const { return total_; }
  std::optional<QString> registroSelecionadoId() const;
  bool carregando() const { return carregando_; }
  bool carregandoMais() const { return carregandoMais_; }
  QDateTime dataInicio() const { return dataInicio_; }
  QDateTime dataFim() const { return dataFim_; }
  // The filters as the list queries them (end of the last day included).
  AuditLogFiltro filtroAtual() const;

  // What the user can do, for the keys, the menus and tests alike.
  void definirPeriodo(const QDate& inicio, const QDate& fim);
  void definirFiltro(const QString& qual, const QString& valor);  // "modulo", "usuario", "evento", "situacao"
  void buscar(const QString& texto);
  void limparFiltros();
  void recarregar();
  void carregarMais();
  void selecionar(int indice);
  void fecharDetalhes();
  void selecionarAba(int aba);
  void exportarPdf(std::function<void()> done = {});
  void exportarExcel(std::function<void()> done = {});

  AppDataTable* tabela() const { return table_; }
  QWidget* painelDetalhes() const { return painel_; }
  QLabel* linhaStatus() const { return status_; }
  AppSearchField* campoBusca() const { return busca_; }

 signals:
  // Every message shown to the user (success card or error alert).
  void avisado(const QString& mensagem, bool erro);
  void carregado();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolverDependencias();
  void inicializarDados();
  void carregarDados(bool reset);
  void construirPagina();
  QWidget* construirBarraFiltros();
  QWidget* construirCorpo();
  QWidget* construirBarraInferior();
  void atualizarTabela();
  void atualizarFiltrosVisiveis();
  void atualizarStatus();
  void atualizarPainel();
  void exportar(bool pdf, std::function<void()> done);
  void avisar(const QString& mensagem, bool erro);
  void voltar();

  Dependencias deps_;
  std::shared_ptr<AuditLogRepository> repository_;
  bool inicializado_ = false;
  bool podeExportarMostrado_ = false;

  QList<AuditLogModel> registros_;
  int total_ = 0;
  std::optional<AuditLogModel> selecionado_;
  QDateTime dataInicio_;
  QDateTime dataFim_;
  QString filtroModulo_ = QStringLiteral("TODOS");
  QString filtroUsuario_ = QStringLiteral("TODOS");
  QString filtroEvento_ = QStringLiteral("TODOS");
  QString filtroSituacao_ = QStringLiteral("TODOS");
  QString textoBusca_;
  QStringList modulos_;
  QStringList usuariosLista_;
  QStringList eventos_;
  QStringList situacoes_;
  bool carregando_ = true;
  bool carregandoMais_ = false;
  int geracao_ = 0;  // a newer full load makes older answers stale
  int aba_ = 0;

  QVBoxLayout* raiz_ = nullptr;
  QPointer<AppListPage> page_;
  AppDataTable* table_ = nullptr;
  QStackedWidget* corpo_ = nullptr;
  QWidget* painel_ = nullptr;
  QLabel* status_ = nullptr;
  AppSearchField* busca_ = nullptr;
  CustomDateField* campoInicio_ = nullptr;
  CustomDateField* campoFim_ = nullptr;
  QList<AppFilterDropdown*> dropdowns_;
};
