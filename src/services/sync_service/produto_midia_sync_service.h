#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

#include "core/storage/produto_midia_downloader.h"
#include "core/utils/trava.h"

class AppStorageService;
class Clock;
class Database;

// Moves product pictures between this computer's images folder and the central server:
// uploads the pictures the server does not have yet (rows of `product_images` not synced and
// products' own photos not sent before) and downloads the ones rows name but the disk lacks.
// Every server-named path is confined to the images folder. The blocking calls belong on
// workers; downloadImageFile runs on one by itself.
class ProdutoMidiaSyncService : public QObject, public ProdutoMidiaDownloader {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ProdutoMidiaSyncService)

 public:
  static constexpr int kMaxPorEnvio = 30;
  static constexpr int kMaxDownloadsPorVarredura = 50;
  static constexpr qint64 kEsperaAposFalhaSecs = 3600;
  static inline const QString kChaveEnviados = QStringLiteral("midia_fotos_produto_enviadas");

  struct Dependencias {
    std::function<std::shared_ptr<Database>()> database;
    AppStorageService* storage = nullptr;
    std::function<QString()> urlApi;    // the central server's API address ("…/api"); empty: none
    std::function<QString()> deviceId;  // the sync engine's device identifier
    Clock* relogio = nullptr;           // the system clock when absent
    int uploadMs = 45000;
    int downloadMs = 20000;
  };

  // The process-wide service over the active database, the data folder and the sync engine.
  static ProdutoMidiaSyncService& instance();
  explicit ProdutoMidiaSyncService(Dependencias deps, QObject* parent = nullptr);

  // Sends at most 30 pending pictures; answers how many the server stored (thumbnails not
  // counted), 0 when nothing was sent or on any failure. Never throws. Blocking.
  int uploadPendingImages();
  // Downloads at most 50 pictures that rows name and the disk lacks (a failed path waits an
  // hour); answers how many came. Never throws. Blocking.
  int syncMissingProductImages();
  // Whether the picture is on disk afterwards (fetched now when missing) or needs no download.
  // Never throws. Blocking.
  bool baixarImagem(const QString& caminho, bool downloadThumb = true);

  // ProdutoMidiaDownloader: baixarImagem on a worker, `done` back on this object's thread.
  void downloadImageFile(const QString& reference, bool downloadThumb, std::function<void(bool)> done) override;
  QString baseUrl() const override;

  void _registrarEnviados(Database& db, const QStringList& caminhos);
  QSet<QString> _caminhosJaEnviados(Database& db);
  static bool _caminhoRelativo(const QString& caminho);
  // The file of `relativo` inside `pastaImagens`; empty when the path is absolute, names a
  // drive or a scheme, or climbs out with "..".
  static QString caminhoConfinado(const QString& pastaImagens, const QString& relativo);
  // "a/b.jpg" -> "a/b.thumb.jpg".
  static QString nomeMiniatura(const QString& caminho);

 private:
  QString pastaImagens() const;
  QDateTime agora() const;

  Dependencias deps_;
  Trava mutex_{"produto_midia_sync_service:mutex_"};
  QSet<QString> _downloadsEmCurso;
  QHash<QString, QDateTime> _falhasDownload;
  bool _uploadEmAndamento = false;
  bool _varreduraEmAndamento = false;
};
