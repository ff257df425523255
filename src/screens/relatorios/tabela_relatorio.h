#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The badge presets of the report tables.
enum class BadgeRelatorio { nenhum, success, danger, warning, neutral, info, personalizado };

struct CelulaRelatorio {
  QString texto;
  QColor cor = QColor(0x33, 0x41, 0x55);
  int peso = 400;  // font weight
  BadgeRelatorio badge = BadgeRelatorio::nenhum;
  QString icone;                  // a glyph drawn before the text
  QString dica;                   // tooltip over the cell
  QString subtexto;               // a second, smaller line under the text
  double barra = -1;              // 0..1: a thin bar under the text, in the text's colour
  QColor badgeTexto, badgeFundo;  // the personalizado badge
  QColor fundoLinha;              // on a row's first cell: the row's own background
};

struct ColunaRelatorio {
  QString titulo;
  int peso = 1;         // share of the free width
  int larguraFixa = 0;  // > 0: a fixed width instead
  Qt::Alignment alinhamento = Qt::AlignLeft;
};

// A report table drawn in one widget: a header band and one row per record, all rows at
// once (the page around it scrolls). Rows highlight on hover and on selection; a click
// reports the row.
class TabelaRelatorio : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TabelaRelatorio)

 public:
  static constexpr int kAlturaCabecalho = 38;
  static constexpr int kAlturaLinha = 44;

  explicit TabelaRelatorio(QList<ColunaRelatorio> colunas, QWidget* parent = nullptr);

  void setLinhas(QList<QList<CelulaRelatorio>> linhas);
  void setSelecionada(int indice);
  int selecionada() const { return selecionada_; }
  int linhas() const { return static_cast<int>(linhas_.size()); }
  QString textoCelula(int linha, int coluna) const;
  const CelulaRelatorio& celula(int linha, int coluna) const { return linhas_.at(linha).at(coluna); }
  QStringList titulos() const;
  // The captions and cell texts drawn shortened at the present width.
  QStringList textosCortados() const;
  // Where a row is, for clicks.
  QRect retanguloLinha(int linha) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void linhaClicada(int indice);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QList<QRect> faixas(int largura) const;
  int larguraPedida(int coluna) const;
  int linhaEm(const QPoint& p) const;

  QList<ColunaRelatorio> colunas_;
  QList<QList<CelulaRelatorio>> linhas_;
  int selecionada_ = -1;
  int sobre_ = -1;
};

// The focusable white card around a report table, marked when it holds the focus.
class CartaoTabelaRelatorio : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CartaoTabelaRelatorio)

 public:
  explicit CartaoTabelaRelatorio(QWidget* parent = nullptr);
  void setConteudo(QWidget* conteudo);
  QWidget* conteudo() const { return conteudo_; }
  // Key-down handler; true when handled.
  std::function<bool(QKeyEvent*)> aoTeclar;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void marcar(bool foco);
  QWidget* conteudo_ = nullptr;
};
