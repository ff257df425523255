#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/widgets/app_dialog.h"
#include "models/localidade_models.h"

class AppDropdown;
class AppFilterDropdown;
class AppSearchField;
class QFrame;
class QLabel;
class QBoxLayout;
class QVBoxLayout;

// The municipality search the pickers run: text and optional state.
using BuscaCidades = std::function<QList<CidadeModel>(const QString& texto, const std::optional<QString>& uf)>;
// The search over the process-wide database (tables, else the built-in list).
BuscaCidades buscaCidadesPadrao();

// The 27 states, "SP - São Paulo"; a value that is none of them shows "Selecione o Estado".
class EstadoSelectDropdown : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EstadoSelectDropdown)

 public:
  EstadoSelectDropdown(const QString& sigla, std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
  void setSigla(const QString& sigla);
  AppDropdown* dropdown() const { return dropdown_; }
  // The abbreviation shown, empty for none.
  QString siglaMostrada() const;

 private:
  AppDropdown* dropdown_;
};

// The search dialog "Tabela de Cidades do Brasil".
class BuscaCidadeDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BuscaCidadeDialog)

 public:
  BuscaCidadeDialog(QWidget* context, const QString& uf, const QString& nomeAtual, BuscaCidades busca,
                    std::function<void(const CidadeModel&)> onEscolha);
  AppSearchField* campoBusca() const { return busca_; }
  AppFilterDropdown* filtroEstado() const { return filtro_; }
  const QList<CidadeModel>& resultados() const { return resultados_; }
  // Whether a row is marked as the current municipality.
  bool eAtual(const CidadeModel& c) const;
  void escolher(int indice);
  void definirFiltro(const std::optional<QString>& uf);
  // The row Enter chooses (-1: none, until a name is typed or the arrows move); the arrows in the
  // search field move it.
  int marcada() const { return marcada_; }
  // Whether Enter closed it with no row marked: nothing chosen.
  bool saiuSemEscolha() const { return semEscolha_; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  void marcar(int delta);
  void carregar();
  void mostrar();
  QBoxLayout* lista_ = nullptr;
  QWidget* corpo_ = nullptr;
  AppSearchField* busca_ = nullptr;
  AppFilterDropdown* filtro_ = nullptr;
  QString ufDada_;
  QString nomeAtual_;
  std::optional<QString> filtroUf_;
  QString texto_;
  BuscaCidades buscar_;
  std::function<void(const CidadeModel&)> onEscolha_;
  QList<CidadeModel> resultados_;
  int marcada_ = -1;
  bool semEscolha_ = false;
};

// The chosen municipality in a clickable box that opens the search.
class CidadeSelectField : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CidadeSelectField)

 public:
  CidadeSelectField(const QString& nome, const QString& uf, BuscaCidades busca,
                    std::function<void(const CidadeModel&)> onEscolha, QWidget* parent = nullptr);
  void setValores(const QString& nome, const QString& uf);
  QString textoMostrado() const;
  // Opens the search dialog (a click does the same), its search started with `termo`.
  BuscaCidadeDialog* abrirBusca(const QString& termo = QString());

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void pintarCaixa(bool focada);
  QFrame* caixa_ = nullptr;
  QLabel* texto_;
  QPointer<BuscaCidadeDialog> aberta_;
  QString nome_;
  QString uf_;
  BuscaCidades busca_;
  std::function<void(const CidadeModel&)> onEscolha_;
};

// State and municipality side by side, kept consistent: a different state clears the
// municipality; a municipality chosen also sets its state.
class CidadeEstadoRow : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CidadeEstadoRow)

 public:
  struct Options {
    QString uf;
    QString cidade;
    std::function<void(const std::optional<QString>& uf, const std::optional<QString>& cidade)> onChanged;
    std::function<void(const CidadeModel&)> onCidadeEscolhida;
    BuscaCidades busca;  // absent: buscaCidadesPadrao()
  };
  explicit CidadeEstadoRow(Options options, QWidget* parent = nullptr);
  // The form's values after a change it made.
  void setValores(const QString& uf, const QString& cidade);
  EstadoSelectDropdown* estado() const { return estado_; }
  CidadeSelectField* cidade() const { return cidade_; }
  // As a choice in the dropdown would.
  void escolherEstado(const QString& sigla);
  void escolherCidade(const CidadeModel& c);

 private:
  Options options_;
  EstadoSelectDropdown* estado_;
  CidadeSelectField* cidade_;
};
