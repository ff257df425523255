#pragma once

// What the apply branches of SyncService share: one pulled change read once, and the reading
// of payload values (the first key present and not null, converted as the column needs it).

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <optional>

#include "core/app_exception.h"
#include "core/database/larguras_texto_servidor.h"

class DatabaseExecutor;
class DatabaseTransaction;
class SyncService;

// A pulled row whose parent (a warehouse, an account...) is not in this file yet. The change is
// held, never written against another parent, and applied when the parent has arrived.
class PaiAusente : public AppException {
 public:
  PaiAusente(const QString& tabelaPai, const QString& idPai, const QString& mensagem)
      : AppException(mensagem, QStringLiteral("PAI_AUSENTE")), tabelaPai_(tabelaPai), idPai_(idPai) {}
  const QString& tabelaPai() const { return tabelaPai_; }
  const QString& idPai() const { return idPai_; }

 private:
  QString tabelaPai_;
  QString idPai_;
};

// One pulled change, read once before its branch runs.
struct AlteracaoServidor {
  QString entidade;  // lower-cased, trimmed
  QString entityId;  // trimmed, never empty here
  QString operacao;  // upper-cased, "UPDATE" when absent
  QString eventId;
  QVariantMap payload;
  qint64 sequencia = 0;
  qint64 versao = 1;
  QString agora;  // the apply time, UTC ISO-8601
  bool exclusao = false;
  QString syncId;  // payload's sync_id, else the entity id
  QString origem;  // the device that sent it, when the server says
};

class Database;

namespace SyncCampos {

// Present and not null.
bool temValor(const QVariant& v);
// The value of the first key of `chaves` present and not null; an invalid variant when none.
QVariant primeiro(const QVariantMap& m, std::initializer_list<const char*> chaves);
// The first key's value, else `padrao`.
QVariant ou(const QVariantMap& m, std::initializer_list<const char*> chaves, const QVariant& padrao);
bool ehNumero(const QVariant& v);
// A number as an integer (fraction dropped); anything else is an error naming `campo`.
qint64 inteiro(const QVariant& v, const QString& campo);
double real(const QVariant& v, const QString& campo);
// A text value, else an error naming `campo` (null gives the empty text).
QString textoEstrito(const QVariant& v, const QString& campo);
// Any scalar as text; null gives the empty text.
QString texto(const QVariant& v);
// The text form of an id: trimmed; "0", "null" and blanks count as absent (empty).
QString id(const QVariant& v);
// True for true or the integer 1.
bool verdadeiro(const QVariant& v);

// The columns of a user that travel between terminals, by the pull and the first load alike: what
// a user received carries (name, login, hash, role, permissions, the restriction to the counter...).
// This terminal's own account state (failed logins, lock, last access, a plain password) never
// comes from elsewhere.
const QSet<QString>& colunasDoUsuarioRecebidas();

// A product's payload without the barcode (keys barcode, codigo_barras) that stands for none: the
// text an older till's form leaves in the field ("", blanks, "SEM GTIN", zeros) whatever its user
// did. Read as absent, it never wipes the GTIN held here nor makes a key. A null stays: a till of
// this release sends a barcode taken away as none.
QVariantMap semBarrasSemValor(QVariantMap payload);
// The payload names a barcode, and only text standing for none.
bool barrasSemValor(const QVariantMap& payload);

// What an event id column is declared on the servers the program builds (an identifier's width).
inline constexpr int kLarguraIdEvento = LargurasTextoServidor::kLarguraIdentificador;
// The event id that records a loaded row as received: "bootstrap:<table>:<id>" where it fits
// kLarguraIdEvento, else "bootstrap:" and a digest of both (a long table name with a UUID does not).
QString eventoDaCarga(const QString& tabela, const QString& id);

// The id of this file's company record (its users and stores name it): EmpresaDaLoja::id, the
// one reading of the file's company.
QString empresaDoArquivo(DatabaseExecutor& ex);
// The company a received user belongs to here: this file's company record, unless it names
// another company record this file holds (the tenant and other tills' ids are this shop).
QString empresaDoUsuario(DatabaseExecutor& ex, const QVariant& recebida);
// The id of a row the change creates: the payload's own "id" when the writer keyed the change
// by another identity (products, customers and categories travel under their sync id) and no
// row here holds it, so that the rows that refer to it by id find it on every terminal; else
// the entity id.
QString idNovaLinha(DatabaseExecutor& ex, const QString& tabela, const AlteracaoServidor& a);

// The number a sale from the server takes here: its own, unless a sale here other than
// `idLocal` holds it (numbered before the terminals had blocks of numbers); then with the
// suffix of its server id, or that whole id when the suffix is taken too.
QString numeroVendaLivre(DatabaseExecutor& ex, const QString& numero, const QString& idLocal,
                         const QString& idServidor);

// After a branch wrote a pulled row: the row takes the payload's other columns spelt as the local
// ones (references, deletion marks, this terminal's own state and derived figures aside). Never
// throws; a failure leaves the branch's write as it was.
void completarComPayload(SyncService& sync, DatabaseTransaction& tx, const AlteracaoServidor& a);
// The table a branch of its own writes for an entity key; empty where none does or the branch
// keeps every column to itself.
QString tabelaDoRamoDe(const QString& entidade);
// The table each reference column of `tabela` points at, as the schema declares it (read once).
QHash<QString, QString> referenciasDeclaradas(DatabaseExecutor& ex, const QString& tabela);
// The columns that mark a row deleted: when, by whom, why.
const QStringList& marcasDeExclusao();

// One statement that may fail without spoiling the pull's transaction: on a server engine in a
// savepoint of its own (there a failed statement ends the transaction); SQLite undoes a failed
// statement alone, and a savepoint per statement would cost two more statements.
void isolado(DatabaseTransaction& tx, const std::function<void(DatabaseTransaction&)>& comando);

// The outbox entry's payload as an object (none when it is not one), read once for the marks below.
std::optional<QVariantMap> payloadDaEntrada(const QVariantMap& entrada);
// An acknowledged outbox entry's row without a sync id takes the one it travelled with (its
// payload's sync id, else its entity id), as the other terminals hold it.
void marcarIdentidadeConfirmada(SyncService& sync, DatabaseExecutor& ex, const QVariantMap& entrada,
                                const std::optional<QVariantMap>& payload);

// Whether the server's hash replaced that of a user this installation seeded (`antes`, its id and
// hash; `gravados`, the hash written): then the installation's initial-password file, which names a
// password that no longer opens it, is removed.
bool esquecerSenhaInicialSubstituida(Database* db, const QVariantMap& antes, const QVariantMap& gravados);

}  // namespace SyncCampos

namespace SyncCaixa {
// A session's figures from what this file holds of it (its sales, supplies, withdrawals,
// refunds), as on the terminal that ran it: a pulled or loaded row never sets them.
void derivarFiguras(DatabaseExecutor& ex, const QString& caixaId);
}  // namespace SyncCaixa
