#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/audit/audit_log_model.h"
#include "models/cargo_model.h"
#include "models/filial_model.h"
#include "models/usuario_model.h"

class AppDataTable;
class AppFormFooter;
class AppTextField;
class ConfiguracaoProvider;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
class UsuarioProvider;

namespace UsuariosRegras {
// Initials of the form's avatar: split at single blanks, "US" for an empty name.
QString iniciais(const QString& nome);
// "ADMIN", "GERENTE", "OPERADOR" or "CUSTOM" from a profile's id and name.
QString tipoDoPerfil(const QString& id, const QString& nome);
}  // namespace UsuariosRegras

// The third tab: the newest audit rows of the current company (and rows of no company).
class UsuariosAuditoriaTab : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(UsuariosAuditoriaTab)

 public:
  UsuariosAuditoriaTab(QString empresaId, QWidget* parent = nullptr);
  const QList<AuditLogModel>& registros() const { return registros_; }
  bool carregando() const { return carregando_; }
  // The user line of an entry ("Usuário: ..." and the reason when there is one).
  static QString linhaUsuario(const AuditLogModel& r);

 private:
  void mostrar();
  QList<AuditLogModel> registros_;
  bool carregando_ = true;
  QVBoxLayout* corpo_ = nullptr;
};

// Creates or edits a user: identification, password, active flag, one access profile
// and the stores the user may work in.
class UsuarioFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(UsuarioFormPage)

 public:
  UsuarioFormPage(std::optional<UsuarioModel> usuario, QPointer<UsuarioProvider> usuarios,
                  QPointer<ConfiguracaoProvider> configuracoes, std::function<void()> fechar,
                  QWidget* parent = nullptr);

  void salvar();
  void selecionarPerfil(const QString& id);
  void marcarTodasFiliais(bool v);
  void alternarFilial(const QString& id);
  void inativar();
  void setFiltroFiliais(const QString& texto);

  AppTextField* campoNome() const { return nome_; }
  AppTextField* campoLogin() const { return login_; }
  AppTextField* campoSenha() const { return senha_; }
  AppTextField* campoEmail() const { return email_; }
  AppTextField* campoTelefone() const { return telefone_; }
  QCheckBox* ativo() const { return ativo_; }
  const QString& tipo() const { return tipo_; }
  std::optional<QString> perfilSelecionado() const { return perfilId_; }
  bool todasFiliais() const { return todasFiliais_; }
  const QStringList& filiaisSelecionadas() const { return filiais_; }
  const QList<CargoModel>& perfisAtivos() const { return perfis_; }
  // What the filter leaves: store ids, and whether the company row stays.
  QStringList filiaisVisiveis(bool* empresaVisivel = nullptr) const;
  QString rotuloEmpresa() const;

 private:
  void reconstruirPerfis();
  void reconstruirFiliais();

  std::optional<UsuarioModel> usuario_;
  QPointer<UsuarioProvider> usuarios_;
  QPointer<ConfiguracaoProvider> config_;
  std::function<void()> fechar_;
  QList<CargoModel> perfis_;
  QList<FilialModel> lojas_;
  QStringList perfisSelecionados_;
  std::optional<QString> perfilId_;
  QString tipo_ = QStringLiteral("OPERADOR");
  bool todasFiliais_ = true;
  QStringList filiais_;
  QString filtro_;
  bool salvando_ = false;
  AppTextField* nome_ = nullptr;
  AppTextField* login_ = nullptr;
  AppTextField* senha_ = nullptr;
  AppTextField* email_ = nullptr;
  AppTextField* telefone_ = nullptr;
  QCheckBox* ativo_ = nullptr;
  QLabel* avatar_ = nullptr;
  QWidget* perfisBox_ = nullptr;
  QWidget* filiaisBox_ = nullptr;
  AppFormFooter* footer_ = nullptr;
};

// The users of the current company: list with search and export, the access-profiles tab
// and the audit tab; the form replaces all of them while it is open.
class UsuariosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(UsuariosScreen)

 public:
  struct Dependencias {
    QPointer<UsuarioProvider> usuarios;  // absent: looked up in the main layout
    QPointer<ConfiguracaoProvider> configuracoes;
  };
  explicit UsuariosScreen(Dependencias deps = {}, QWidget* parent = nullptr);

  void abrirNovo();
  void abrirEdicao(const UsuarioModel& u);
  void fecharFormulario();
  void setBusca(const QString& texto);
  QList<UsuarioModel> linhasVisiveis() const;
  void exportar();
  UsuarioFormPage* formulario() const { return form_; }
  AppDataTable* tabela() const { return tabela_; }
  QTabWidget* abas() const { return abas_; }

 private:
  void focarNome();
  void resolverDependencias();
  void montarAbas();
  void atualizarLista();

  Dependencias deps_;
  QString busca_;
  QStackedWidget* pilha_ = nullptr;
  QTabWidget* abas_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  QWidget* kpis_ = nullptr;
  QPointer<UsuarioFormPage> form_;
};
