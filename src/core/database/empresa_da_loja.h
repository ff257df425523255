#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class DatabaseExecutor;
class QObject;

// The shop's company id: which company row of a file is the shop's, the id every road that gives
// the till its shop brings that row to (one on every till), and the rename that does it. Only
// those roads and the column pass rename; a read or an edit of the company never does, since a
// running session holds the id it logged in with.
namespace EmpresaDaLoja {

// The id of a file with no shop yet (the demonstration, before the sign-up).
inline const QString kIdSemLoja = QStringLiteral("empresa-principal");

// The company document as the company row stores it: an 11-digit CPF stays a CPF; a CNPJ whose
// leading zeros were lost is padded back to 14; empty when there is none.
QString documento(const QVariant& valor);

// The shop's company id in this file, read without writing: the oldest company row (the one the
// rebuild from the settings writes); without company rows, the head store's company; else
// kIdSemLoja.
QString id(DatabaseExecutor& ex);

// The shop's company id as every road derives it from what names the shop in the world, its
// document: "COD-" and the document's canonical text (the form the central's code has). Empty
// for a document that is no valid CPF or CNPJ (blank, all zeros, a failed check digit).
QString idDoDocumento(const QString& documento);

// Renames the company `antigo` to `novo` in one transaction: its company row and every column
// `empresa_id` of every table holding the old id, the company scopes of users, and the queued
// changes not yet taken by a cycle. Returns the rows changed; throws on a failure, which
// leaves nothing renamed.
int renomear(DatabaseExecutor& ex, const QString& antigo, const QString& novo);

// The holders of the company id in a running session follow a rename once it has committed
// (one run on a database, not inside a caller's transaction): the audit context's company and
// this computer's, then every listener, on the renaming thread. Returns a token for
// deixarDeOuvir.
using AoRenomear = std::function<void(const QString& antigo, const QString& novo)>;
int ouvirRenomeacoes(AoRenomear fn);
void deixarDeOuvir(int token);

// A holder's copies of the id following the renames while it lives: `fn` runs on `dono`'s own
// thread (queued there), never after `dono` is gone.
class Seguidor {
 public:
  Seguidor(QObject* dono, AoRenomear fn);
  ~Seguidor();
  Seguidor(const Seguidor&) = delete;
  Seguidor& operator=(const Seguidor&) = delete;

 private:
  int token_ = 0;
};

// Brings the rows under the shop's placeholder ids (kIdSemLoja, "TENANT-" and the document, the
// settings' tenant) to `loja`, where no company row holds them: the default rows a new company's
// file is seeded with, the users the tenant was given. Each table as a unit; returns the rows
// changed.
int levarApelidos(DatabaseExecutor& ex, const QString& loja, const QString& documento);

// Brings the shop's company row to the id its document gives (idDoDocumento of the settings'
// document), renaming as renomear does; nothing without a valid document, without the row, or
// when another row already holds that id. Returns the rows changed.
int levarAoDocumento(DatabaseExecutor& ex);

// The last step of every road that gives the till its shop (PortasDosDados' company and central
// roads): levarAoDocumento, a failure logged under `estrada` and the row left with its id, as the
// till had it before, rather than undoing what the road wrote. Returns the rows changed.
int levarAoDocumentoNaChegada(DatabaseExecutor& ex, const QString& estrada) noexcept;

}  // namespace EmpresaDaLoja
