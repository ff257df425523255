/*
 * Pairs a picture-framing dialog with a profile page. The dialog hands its result to a callback,
 * as a processed photo or as nothing. The page keeps its own lists of companies and permissions
 * and tracks a pending new photo apart from a pending removal; either one makes
 * alteracaoPendente() true. It reaches its two providers through weak pointers.
 */
#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "services/usuarios/usuario_foto_service.h"

class ConfiguracaoProvider;
class QComboBox;
class QDialog;
class QLabel;
class QScrollArea;
class QSlider;
class QVBoxLayout;
class UsuarioProvider;
class AppButton;

// Frames a chosen picture: a 240 x 240 preview with a zoom, then the square photo.
class ModalRecortarFotoDialog : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalRecortarFotoDialog)

 public:
  // Opens over `contexto` modally; `done` gets the photo, or none when cancelled.
  static ModalRecortarFotoDialog* show(QWidget* contexto, const QString& arquivo,
                                       std::function<void(std::optional<ProcessedAvatarResult>)> done);
  ModalRecortarFotoDialog(const QString& arquivo, std::function<void(std::optional<ProcessedAvatarResult>)> done,
                          QWidget* parent);

  double zoom() const { return zoom_; }
  void setZoom(double z);
  void diminuirZoom();
  void aumentarZoom();
  void confirmar();
  void cancelar();
  QString erro() const { return erro_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void atualizar();
  QByteArray bytes_;
  bool carregado_ = false;
  QString erro_;
  double zoom_ = 1.0;
  std::function<void(std::optional<ProcessedAvatarResult>)> done_;
  QLabel* preview_ = nullptr;
  QLabel* erroLabel_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QSlider* slider_ = nullptr;
  AppButton* menos_ = nullptr;
  AppButton* mais_ = nullptr;
  AppButton* confirmar_ = nullptr;
};

// The logged-in user's own page: identification, companies and permissions, read only;
// only the photo can be changed here.
class MeuPerfilScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MeuPerfilScreen)

 public:
  struct EmpresaVinculada {
    QString id, nome;
    // Optional, so a company with no document stays distinct from one whose document is an empty
    // text.
    std::optional<QString> documento;
    QString papel, status;
    bool atual = false;
  };
  struct Permissao {
    QString nome, descricao;
    bool concedida = false;
  };
  // The catalogue shown on this page: module, then code, name and description.
  struct EntradaCatalogo {
    // Plain pointers: an entry does not own its texts, so they must point to storage that lives as
    // long as the list, such as string literals.
    const char* modulo;
    const char* code;
    const char* nome;
    const char* descricao;
  };
  static const QList<EntradaCatalogo>& catalogo();

  MeuPerfilScreen(QPointer<UsuarioProvider> usuarios, QPointer<ConfiguracaoProvider> configuracoes,
                  std::function<void()> fechar, QWidget* parent = nullptr);

  // A reference into the page: it dies with the page and shows later changes to the list, so copy
  // it to keep a snapshot.
  const QList<EmpresaVinculada>& empresas() const { return empresas_; }
  std::optional<EmpresaVinculada> consultada() const { return consultada_; }
  const QList<QPair<QString, QList<Permissao>>>& permissoes() const { return permissoes_; }
  void consultar(int indice);
  void definirFotoPendente(const ProcessedAvatarResult& foto);
  void removerFoto();
  void descartar();
  void salvarFoto();
  void selecionarNovaFoto();
  // A chosen photo or a requested removal is enough; with neither set it is false.
  bool alteracaoPendente() const { return fotoPendente_.has_value() || remocaoPendente_; }
  bool mostraFotoArmazenada() const;
  static QString iniciais(const QString& nome);
  // Tests and tools: the file picker, and the framing step (absent: the dialog).
  std::function<QString()> escolherArquivo;
  // The callback has the same type as `done` of ModalRecortarFotoDialog::show, so both ways of
  // framing can deliver a photo or std::nullopt.
  std::function<void(const QString&, std::function<void(std::optional<ProcessedAvatarResult>)>)> enquadrar;
  // A raw pointer that starts null and does not notice the service being destroyed: whoever sets
  // it keeps the service alive while the page uses it.
  UsuarioFotoService* fotos = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void carregar();
  void calcularPermissoes();
  void reconstruir();

  // QPointer turns null by itself when the provider is deleted, so test it before each use.
  QPointer<UsuarioProvider> usuarios_;
  QPointer<ConfiguracaoProvider> config_;
  std::function<void()> fechar_;
  QList<EmpresaVinculada> empresas_;
  // A copy of the entry and not an index, so refilling empresas_ does not change it.
  std::optional<EmpresaVinculada> consultada_;
  QList<QPair<QString, QList<Permissao>>> permissoes_;
  std::optional<ProcessedAvatarResult> fotoPendente_;
  bool remocaoPendente_ = false;
  bool salvando_ = false;
  QVBoxLayout* corpo_ = nullptr;
  QWidget* acoesTopo_ = nullptr;
};
