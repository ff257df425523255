#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/cargo_model.h"
#include "models/permissao_model.h"

class AppDataTable;
class AppFormFooter;
class AppTextField;
class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// Creates or edits one access profile: name, description, active flag, the point-of-sale
// limits and the permission codes, chosen from the catalogue grouped by module.
class PerfilAcessoFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PerfilAcessoFormPage)

 public:
  PerfilAcessoFormPage(std::optional<CargoModel> perfil, QList<PermissaoModel> catalogo, std::function<void()> fechar,
                       QWidget* parent = nullptr);

  void salvar();
  void setBusca(const QString& texto);
  void alternar(const QString& code);
  // Selects every shown entry of the module, or clears them when all are selected.
  void alternarModulo(const QString& modulo);
  void limparTodas();
  const QStringList& selecionadas() const { return selecionadas_; }
  QString tituloSecaoPermissoes() const;
  // The seven limit fields, in the order of the form; then name, description.
  QList<AppTextField*> camposLimite() const { return limites_; }
  AppTextField* campoNome() const { return nome_; }
  QCheckBox* ativo() const { return ativo_; }
  QWidget* grupos() const { return grupos_; }

 private:
  void reconstruirGrupos();

  std::optional<CargoModel> perfil_;
  QList<PermissaoModel> catalogo_;
  std::function<void()> fechar_;
  QStringList selecionadas_;
  QString busca_;
  bool salvando_ = false;
  AppTextField* nome_ = nullptr;
  AppTextField* descricao_ = nullptr;
  QCheckBox* ativo_ = nullptr;
  QList<AppTextField*> limites_;
  QLabel* subtitulo_ = nullptr;
  QWidget* grupos_ = nullptr;
  QVBoxLayout* gruposLayout_ = nullptr;
  AppFormFooter* footer_ = nullptr;
};

// The access profiles: the nine profile cards of the system, each linked by id to the stored
// profile, then every other stored profile (one card each, whatever its name), with the figures
// as stored, the form, duplication, activation and the permission tree.
class PerfisAcessoScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PerfisAcessoScreen)

 public:
  struct Cartao {
    QString nome, descricao;
    QStringList modulos;
    int acoes = 0, usuarios = 0;
    // the stored profile's id; for a card of the system, the id it is stored under
    QString id;
  };
  // The system's nine, as they read before anything is stored.
  static const QList<Cartao>& cartoesDoSistema();
  // The nine, then the other stored profiles, with their actions and users as stored.
  const QList<Cartao>& cartoes() const { return cartoes_; }

  explicit PerfisAcessoScreen(QWidget* parent = nullptr);

  void carregar();
  void setBusca(const QString& texto);
  // Positions of the cards kept by the search.
  QList<int> cartoesVisiveis() const;
  // The stored profile of the card, or a transient record under the card's id (not stored yet).
  CargoModel perfilDoCartao(int posicao, bool* vinculado = nullptr) const;
  void abrirNovo();
  void abrirEdicao(int posicao);
  void fecharFormulario();
  void duplicar(int posicao, const QString& novoNome);
  void alternarAtivo(int posicao);
  PerfilAcessoFormPage* formulario() const { return form_; }
  AppDataTable* tabela() const { return tabela_; }
  const QList<CargoModel>& perfis() const { return perfis_; }
  // The figures above the list: total, active, inactive, users with a profile.
  QStringList figuras() const;

 private:
  void montarLista();
  void montarCartoes();
  void atualizarTabela();
  void pedirDuplicacao(int posicao);
  void mostrarArvore();
  void exportar();

  QList<CargoModel> perfis_;
  QList<Cartao> cartoes_ = cartoesDoSistema();
  int usuariosComPerfil_ = 0;
  QList<QLabel*> figuras_;
  QList<PermissaoModel> catalogo_;
  QString busca_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* lista_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  QLabel* rodape_ = nullptr;
  QPointer<PerfilAcessoFormPage> form_;
};
