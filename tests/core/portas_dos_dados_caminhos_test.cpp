// The wipe and the copy of the shop's data take a pass only the doors' step makes. The compiler
// holds the type; this walk of the source tree holds the rest: every call of either, wherever it
// is, hands on the pass a Passagem carries (or the one its own caller handed it), nothing in the
// program makes a pass but the doors' step, and nothing names the tests' own peer.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "test_paths.h"

namespace {

struct Chamada {
  QString arquivo;
  int linha;
  QString funcao;
  QString primeiroArgumento;
};

QString fonte(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// The text of the first argument: up to the first comma or closing parenthesis at its own depth.
QString primeiroArgumento(const QString& texto, qsizetype abre) {
  int profundidade = 0;
  for (qsizetype i = abre + 1; i < texto.size(); ++i) {
    const QChar c = texto.at(i);
    if (c == u'(' || c == u'{' || c == u'[') ++profundidade;
    if (c == u')' || c == u'}' || c == u']') {
      if (profundidade == 0) return texto.mid(abre + 1, i - abre - 1).trimmed();
      --profundidade;
    }
    if (c == u',' && profundidade == 0) return texto.mid(abre + 1, i - abre - 1).trimmed();
  }
  return {};
}

std::vector<Chamada> chamadasNoPrograma() {
  // member calls of the helper's wipe and the copy, and the wipe's engine itself
  static const QRegularExpression chamada(
      QStringLiteral(R"((?:\.|->)(limparDadosParaNovaEmpresa|migrateData)\s*\(|NovaEmpresaLimpeza::(limpar)\s*\()"));
  std::vector<Chamada> out;
  QDirIterator it(QStringLiteral(BALCORA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString caminho = it.next();
    const QString texto = fonte(caminho);
    for (auto m = chamada.globalMatch(texto); m.hasNext();) {
      const QRegularExpressionMatch c = m.next();
      const QString funcao = c.captured(1).isEmpty() ? c.captured(2) : c.captured(1);
      out.push_back({caminho.mid(QStringLiteral(BALCORA_SOURCE_DIR).size() + 1),
                     static_cast<int>(texto.left(c.capturedStart()).count(u'\n')) + 1, funcao,
                     primeiroArgumento(texto, c.capturedEnd() - 1)});
    }
  }
  return out;
}

TEST(PortasDosDadosCaminhos, EveryCallOfTheWipeAndTheCopyHandsOnThePassOfTheDoorsStep) {
  static const QRegularExpression passeDaPassagem(QStringLiteral(R"(^(?:[\w\.\->\*\(\)]+(?:\.|->))?passe$)"));
  const std::vector<Chamada> chamadas = chamadasNoPrograma();
  QStringList funcoes;
  for (const Chamada& c : chamadas) {
    funcoes << c.funcao;
    EXPECT_TRUE(passeDaPassagem.match(c.primeiroArgumento).hasMatch())
        << c.arquivo.toStdString() << ":" << c.linha << " chama " << c.funcao.toStdString()
        << " sem o passe das portas: " << c.primeiroArgumento.toStdString();
  }
  // the walk finds what it looks for: a tree where it finds nothing proves nothing
  for (const char* f : {"limparDadosParaNovaEmpresa", "migrateData", "limpar"})
    EXPECT_TRUE(funcoes.contains(QString::fromLatin1(f))) << f;
}

TEST(PortasDosDadosCaminhos, OnlyTheDoorsStepMakesAPass) {
  static const QRegularExpression faz(QStringLiteral(R"(\bPasseDosDados\s*[\(\{])"));
  QDirIterator it(QStringLiteral(BALCORA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  int feitos = 0;
  while (it.hasNext()) {
    const QString caminho = it.next();
    const QString texto = fonte(caminho);
    const QString relativo = caminho.mid(QStringLiteral(BALCORA_SOURCE_DIR).size() + 1);
    EXPECT_FALSE(texto.contains(QStringLiteral("PasseDosDadosDeTeste")) &&
                 relativo != QLatin1String("src/core/database/passe_dos_dados.h"))
        << relativo.toStdString() << " usa o passe dos testes";
    if (relativo == QLatin1String("src/core/database/passe_dos_dados.h")) continue;
    const bool fazAqui = faz.match(texto).hasMatch();
    if (fazAqui) ++feitos;
    EXPECT_TRUE(!fazAqui || relativo == QLatin1String("src/services/empresa/portas_dos_dados.cpp"))
        << relativo.toStdString() << " faz um passe fora das portas";
  }
  EXPECT_EQ(feitos, 1);
}

}  // namespace
