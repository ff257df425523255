/*
 * Checks the password service from its public calls: the stored text that hashPassword builds, the
 * raw Argon2id derivation, verification against the forms a stored password may have, the decision
 * to rehash, and hashing on a worker. The tests share only the service's single instance and leave
 * nothing behind for one another, so their order does not matter. The derivation is checked first
 * against a fixed answer and then, where the argon2 program is found, against its live output.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include "core/security/password_security_service.h"
#include "support/test_env.h"

namespace {

PasswordSecurityService& pss() { return PasswordSecurityService::instance(); }

// Builds the unsalted form: 64 lowercase hex digits over the UTF-8 bytes. Tests that want the
// uppercase form convert the result themselves.
QString sha256HexPassword(const QString& s) {
  return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The text starts with '$', so the split gives an empty part 0, then the algorithm, version,
// figures, salt and, at index 5, the hash. Pass only a full six-part text, because at(5) is out of
// range on anything shorter.
QByteArray hashPart(const QString& stored) {
  return QByteArray::fromBase64(stored.split(u'$').at(5).toLatin1(), QByteArray::Base64UrlEncoding);
}

}  // namespace

// The 100 characters add up as 31 for the prefix up to its last '$', 24 for the salt, 1 for the
// '$' between them and 44 for the hash.
TEST(AuthPassword, TextFormIsTheFixed100CharacterArgon2idForm) {
  const QString a = pss().hashPassword(QStringLiteral("segredo"));
  const QString b = pss().hashPassword(QStringLiteral("  segredo \t"));
  for (const QString& h : {a, b}) {
    EXPECT_EQ(h.size(), 100) << h.toStdString();
    EXPECT_TRUE(h.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$")));
    const QStringList parts = h.split(u'$');
    ASSERT_EQ(parts.size(), 6);
    // Base64 turns the 16 salt bytes into 24 characters ending in two '=', and the 32 hash bytes
    // into 44 ending in one, so these lengths also fix the byte sizes.
    EXPECT_EQ(parts.at(4).size(), 24);
    EXPECT_TRUE(parts.at(4).endsWith(QStringLiteral("==")));
    EXPECT_EQ(parts.at(5).size(), 44);
    EXPECT_TRUE(parts.at(5).endsWith(u'=') && !parts.at(5).endsWith(QStringLiteral("==")));
    // These two characters belong to the standard Base64 alphabet. The stored parts use the URL
    // one, and reading them back must use Base64UrlEncoding too.
    EXPECT_FALSE(h.contains(u'+') || h.contains(u'/'));
    EXPECT_FALSE(pss().needsRehash(h));
  }
  EXPECT_NE(a, b);  // fresh salt each time
  // surrounding blanks do not count, on either side
  EXPECT_TRUE(pss().verifyPassword(QStringLiteral("segredo"), b));
  EXPECT_TRUE(pss().verifyPassword(QStringLiteral(" segredo "), a));
  // Only surrounding blanks are forgiven: a change of case or one extra character must still fail.
  EXPECT_FALSE(pss().verifyPassword(QStringLiteral("Segredo"), a));
  EXPECT_FALSE(pss().verifyPassword(QStringLiteral("segredo2"), a));
}

// A known answer from the reference argon2 program (Debian's argon2 package):
// echo -n "senha123" | argon2 0123456789abcdef -id -t 2 -m 16 -p 1 -l 32 -r
TEST(AuthPassword, DerivationAgreesWithTheReferenceImplementation) {
  // The salt goes in as these 16 raw bytes, not as Base64 text.
  const QByteArray salt("0123456789abcdef");
  EXPECT_EQ(PasswordSecurityService::deriveRaw("senha123", salt).toHex(),
            QByteArray("0918d603a30a92e01a907695f3c28f7becaa624aca215fa363500b4ac5989816"));

  // and, where the program is installed, against it on a value of our own text form
  const QString exe = QStandardPaths::findExecutable(QStringLiteral("argon2"));
  // The skip ends the test here, after the known answer has already been compared.
  if (exe.isEmpty()) GTEST_SKIP() << "argon2 não instalado; só o valor conhecido foi conferido";
  const QString stored = pss().hashPassword(QStringLiteral("çãé-Senha forte"));
  const QByteArray storedSalt =
      QByteArray::fromBase64(stored.split(u'$').at(4).toLatin1(), QByteArray::Base64UrlEncoding);
  // the program takes the salt as an argument; use a printable salt of 16 bytes
  const QByteArray printableSalt("SalDeTeste123456");
  // Keeps the comparison honest on size: the salt the service generates has the same 16 bytes as
  // the printable one.
  ASSERT_EQ(storedSalt.size(), 16);
  QProcess p;
  // The program takes memory as a power of two in KiB, so 16 means 65536, the m of the stored
  // form.
  p.start(exe, {QString::fromLatin1(printableSalt), "-id", "-t", "2", "-m", "16", "-p", "1", "-l", "32", "-r"});
  ASSERT_TRUE(p.waitForStarted());
  // No newline may follow the password, since it would be hashed too. Closing the channel then
  // marks the end of input, which the program waits for before it derives.
  p.write(QStringLiteral("çãé-Senha forte").toUtf8());
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(30000));
  const QByteArray fromCli = p.readAllStandardOutput().trimmed();
  // hashPassword draws its own salt, so the stored text is put together by hand around the
  // printable one; verifyPassword must then read that salt back out of it.
  const QString ours =
      PasswordSecurityService::prefixo() + QString::fromLatin1(printableSalt.toBase64(QByteArray::Base64UrlEncoding)) +
      u'$' +
      QString::fromLatin1(PasswordSecurityService::deriveRaw(QStringLiteral("çãé-Senha forte").toUtf8(), printableSalt)
                              .toBase64(QByteArray::Base64UrlEncoding));
  EXPECT_EQ(hashPart(ours).toHex(), fromCli);
  EXPECT_TRUE(pss().verifyPassword(QStringLiteral("çãé-Senha forte"), ours));
}

// The look of the stored text picks the comparison: 64 characters count as SHA-256 only when they
// are hex, and an argon2 prefix without the remaining parts is compared as plain text. Two blank
// texts do not match although they are equal.
TEST(AuthPassword, VerifyAcceptsEveryStoredFormAndRefusesEmpties) {
  const QString argon = pss().hashPassword(QStringLiteral("1234"));
  QString otherParams = argon;
  otherParams.replace(QStringLiteral("m=65536"), QStringLiteral("m=1024"));  // the stated figures are not read
  struct Case {
    const char* name;
    QString typed;
    QString stored;
    bool match;
  };
  const QList<Case> cases{
      {"argon2id", "1234", argon, true},
      {"argon2id wrong", "4321", argon, false},
      {"argon2id other stated params", "1234", otherParams, true},
      {"sha256 lower", "1234", sha256HexPassword("1234"), true},
      {"sha256 upper", "1234", sha256HexPassword("1234").toUpper(), true},
      {"sha256 wrong", "12345", sha256HexPassword("1234"), false},
      {"plain", "abc", "abc", true},
      {"plain with blanks", " abc ", "abc ", true},
      {"plain wrong", "abd", "abc", false},
      {"64 non-hex chars as plain", QString(64, u'z'), QString(64, u'z'), true},
      {"short argon2 prefix is plain", "$argon2id$x$y", "$argon2id$x$y", true},
      {"short argon2 prefix mismatch", "1234", "$argon2id$x$y", false},
      {"bad base64", "1234", "$argon2id$v=19$m=65536,t=2,p=1$***$***", false},
      {"empty typed", "", argon, false},
      {"blank typed vs blank stored", "  ", "  ", false},
      {"empty stored", "1234", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pss().verifyPassword(c.typed, c.stored), c.match) << c.name;
}

TEST(AuthPassword, NeedsRehashOnlyForWeakOrStaleForms) {
  EXPECT_TRUE(pss().needsRehash(sha256HexPassword("x")));
  EXPECT_TRUE(pss().needsRehash(QStringLiteral("plain")));
  EXPECT_TRUE(pss().needsRehash(QString()));
  QString stale = pss().hashPassword(QStringLiteral("x"));
  EXPECT_FALSE(pss().needsRehash(stale));
  // verifyPassword ignores the stated figures, but needsRehash reads them: t=1 in place of t=2 is
  // enough to mark the text stale.
  stale.replace(QStringLiteral("t=2"), QStringLiteral("t=1"));
  EXPECT_TRUE(pss().needsRehash(stale));
}

TEST(AuthPassword, ConstantTimeCompare) {
  EXPECT_TRUE(PasswordSecurityService::_constantTimeCompare("abc", "abc"));
  EXPECT_FALSE(PasswordSecurityService::_constantTimeCompare("abc", "abd"));
  EXPECT_FALSE(PasswordSecurityService::_constantTimeCompare("abc", "abcd"));
  // Two empty texts are equal here, so the refusal of empty passwords has to come from
  // verifyPassword and not from this comparison.
  EXPECT_TRUE(PasswordSecurityService::_constantTimeCompare("", ""));
}

// The derivation runs on a worker: the event loop keeps turning meanwhile. Prints the
// time one hash takes on this machine.
TEST(AuthPassword, AsyncHashKeepsTheEventLoopResponsive) {
  int ticks = 0;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
  timer.start();
  QElapsedTimer clock;
  clock.start();
  QFutureWatcher<QString> watcher;
  watcher.setFuture(pss().hashPasswordAsync(QStringLiteral("responsiva")));
  while (!watcher.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const qint64 ms = clock.elapsed();
  std::printf("[AUTH] Argon2id (64 MiB, t=2, p=1): %lld ms por hash\n", static_cast<long long>(ms));
  // The ticks are delivered by processEvents in the loop above. A derivation on this thread would
  // be over before the loop began and leave the count at zero.
  EXPECT_GT(ticks, 0);
  EXPECT_TRUE(pss().verifyPassword(QStringLiteral("responsiva"), watcher.result()));
}
