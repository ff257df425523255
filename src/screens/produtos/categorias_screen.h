#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/categoria_model.h"

class AppButton;
class CategoriaProvider;
class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QTimer;
class UsuarioProvider;

// The categories module: totals and a searchable table of the held categories, with the
// category form (name, icon, colour, active flag) shown in the list's place.
class CategoriasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CategoriasScreen)

 public:
  struct Dependencias {
    QPointer<CategoriaProvider> categorias;  // absent: the main layout's
    QPointer<UsuarioProvider> usuarios;      // absent: every right granted (no login, as in tests)
  };
  static const QStringList& cores();

  explicit CategoriasScreen(Dependencias deps = {}, QWidget* parent = nullptr);

  // List
  QList<CategoriaModel> mostradas() const;
  void setBusca(const QString& texto);  // the term applies 300 ms after the last change
  QString termo() const { return termo_; }
  void limparFiltros();
  void abrirNova();
  void abrirEdicao(const CategoriaModel& categoria);
  void exportar();
  QTableWidget* tabela() const { return tabela_; }
  QString textoTotal(const QString& card) const;

  // Form
  bool mostrandoFormulario() const { return formAberto_; }
  void fecharFormulario();
  void setNome(const QString& nome);
  void setIcone(const QString& icone) {
    icone_ = icone;
    atualizarSeletorIcone();
  }
  QString textoSeletorIcone() const;
  void setCor(const QString& cor);
  void setAtivo(bool ativo);
  void salvar();
  void excluir();
  void escolherIcone();
  QString erroNome() const;
  bool excluirVisivel() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolver();
  QWidget* construirLista();
  QWidget* construirFormulario();
  void atualizarLista();
  void atualizarSeletorIcone();
  void atualizarCores();
  bool verificar(const QString& acao, const QString& descricao);
  void mostrar(QWidget* pagina);

  Dependencias deps_;
  bool resolvido_ = false;
  QStackedWidget* pilha_ = nullptr;
  QPointer<QWidget> pagina_;
  // list
  QString termo_;
  QTimer* espera_ = nullptr;
  QLineEdit* busca_ = nullptr;
  bool focoInicial_ = false;
  AppButton* limpar_ = nullptr;
  QTableWidget* tabela_ = nullptr;
  QLabel* vazio_ = nullptr;
  QList<QLabel*> totais_;
  QList<CategoriaModel> mostradas_;
  // form
  bool formAberto_ = false;
  std::optional<CategoriaModel> editada_;
  QLineEdit* nome_ = nullptr;
  QLabel* erroNome_ = nullptr;
  AppButton* seletorIcone_ = nullptr;
  QList<AppButton*> amostras_;
  QCheckBox* ativo_ = nullptr;
  AppButton* salvar_ = nullptr;
  AppButton* excluir_ = nullptr;
  QString icone_;
  QString cor_;
  bool salvando_ = false;
};
