#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/theme/font_catalog.h"
#include "providers/configuracao_provider.h"

class AppButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;
class AparenciaPreview;
class CorTile;
class FonteLista;

// "Configurações > Aparência": colour, font, size and further choices, applied live to the
// whole application while the screen is open; stored only by "Salvar alterações", undone by
// Cancel (Esc). The font catalogue section lives here too.
class AparenciaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AparenciaScreen)

 public:
  using Valores = ConfiguracaoProvider::Aparencia;

  // Without a provider the screen takes the main layout's when it is shown; without a back
  // action it goes back through the main layout.
  explicit AparenciaScreen(ConfiguracaoProvider* configuracoes = nullptr, std::function<void()> onVoltar = {},
                           QWidget* parent = nullptr);

  const Valores& trabalho() const { return trabalho_; }
  const Valores& salvo() const { return salvo_; }
  QColor corAtual() const;
  int raioBordaAtual() const;
  QStringList favoritas() const { return favoritas_; }
  QString filtroFontes() const { return chip_; }
  QString buscaFontes() const { return busca_; }

  // The stored colour name as the screen offers it ("Azul Clássico" -> "Azul").
  static QString corDoNomeSalvo(const QString& nome);
  // The stored rounding as one of the three options.
  static QString arredondamentoDoSalvo(const QString& valor);
  // The custom colour dialog's result for the typed text.
  static QString resultadoCorPersonalizada(const QString& texto);
  static const QStringList& paletaPersonalizada();

  // Actions of the screen's controls (also reached by keys).
  void selecionarCor(const QString& nome);
  void tocarCorPersonalizada();
  void aplicarCorPersonalizada(const QString& hex);
  void atualizarTamanhoFonte(double px);
  void onFontSizeTextChanged(const QString& texto);
  void selecionarFonte(const QString& nome);
  void toggleFavorito(const QString& nome);
  void definirFiltroFontes(const QString& chip);
  void definirBuscaFontes(const QString& texto);
  void moverNaListaDeFontes(int passo);
  void escolherFonteDoTeclado();
  void salvarAlteracoes();
  void restaurarPadrao();
  void cancelar();
  QList<FontItem> fontesFiltradas() const;

  // Opens the custom colour dialog; tests replace it.
  std::function<std::optional<QString>(QWidget*, const QString&)> abrirDialogoCor;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void resolverDependencias();
  void carregar();
  void construir();
  void notificar();
  void sincronizarControles();
  QWidget* cartaoCor();
  QWidget* cartaoFontes();
  QWidget* cartaoTamanho();
  QWidget* cartaoOpcoes();
  QWidget* cartaoPreview();
  QWidget* rodape();

  ConfiguracaoProvider* cfg_ = nullptr;
  std::function<void()> onVoltar_;
  bool carregado_ = false;
  bool salvando_ = false;
  Valores trabalho_;
  Valores salvo_;
  QStringList favoritas_;
  QString chip_ = QStringLiteral("Todas");
  QString busca_;
  int posicaoTeclado_ = -1;

  QList<CorTile*> tiles_;
  QLineEdit* tamanhoEdit_ = nullptr;
  QSlider* tamanhoSlider_ = nullptr;
  QComboBox* arredondamento_ = nullptr;
  QComboBox* estilo_ = nullptr;
  QComboBox* densidade_ = nullptr;
  QCheckBox* icones_ = nullptr;
  AparenciaPreview* preview_ = nullptr;
  FonteLista* lista_ = nullptr;
  QLabel* contagem_ = nullptr;
  QLineEdit* buscaEdit_ = nullptr;
  QList<QWidget*> chips_;
  AppButton* salvar_ = nullptr;
};
