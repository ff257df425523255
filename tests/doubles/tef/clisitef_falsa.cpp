// A stand-in for the CliSiTef client library: the four functions the program binds, answering
// from a script the test hands in, and a record of every call for the test to read.
//
// Script lines: "configura=<code>", "inicia=<code>", and one "passo=<command>;<field>;<return>;<text>"
// per continue call ("<text>" INVALIDO writes bytes that are not UTF-8).
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {
// One scripted answer, used up by one call of ContinuaFuncaoSiTefInterativo.
struct Passo {
  int32_t comando = 0;
  int32_t campo = 0;
  int32_t retorno = 0;
  std::string texto;
};
// Guards all the state below, which the exported functions share; each of them takes it for its
// whole body.
std::mutex mutexEstado;
int32_t codigoConfigura = 0;
// Returned when the script has no "inicia=" line; FalsaDefinirRoteiro puts the same value back
// before it reads a script.
int32_t codigoInicia = 10000;
std::vector<Passo> passos;
// Index of the next step to answer with; it only moves forward until a new script resets it.
size_t proximo = 0;
std::string registro;

// Makes a null argument visible in the record, and avoids building a std::string from a null
// pointer, which is undefined.
std::string textoOuNulo(const char* s) { return s ? s : "(null)"; }
}  // namespace

extern "C" {

// Starts over completely: codes, steps, position and record are reset before parsing, so nothing
// carries over from the previous test. A null script counts as an empty one.
__attribute__((visibility("default"))) void FalsaDefinirRoteiro(const char* roteiro) {
  std::lock_guard trava(mutexEstado);
  codigoConfigura = 0;
  codigoInicia = 10000;
  passos.clear();
  proximo = 0;
  registro.clear();
  std::istringstream in(roteiro ? roteiro : "");
  std::string linha;
  while (std::getline(in, linha)) {
    // rfind with position 0 can match only at the start of the line, so it works as a prefix test;
    // 10 is the length of "configura=".
    if (linha.rfind("configura=", 0) == 0) codigoConfigura = std::stoi(linha.substr(10));
    if (linha.rfind("inicia=", 0) == 0) codigoInicia = std::stoi(linha.substr(7));
    if (linha.rfind("passo=", 0) == 0) {
      // The first three fields end at a semicolon and the text takes the rest of the line,
      // semicolons included: "passo=1;2;0;a;b" gives 1, 2, 0 and "a;b". The numeric fields must
      // hold numbers, as std::stoi throws otherwise.
      std::istringstream p(linha.substr(6));
      Passo s;
      std::string campo;
      std::getline(p, campo, ';');
      s.comando = std::stoi(campo);
      std::getline(p, campo, ';');
      s.campo = std::stoi(campo);
      std::getline(p, campo, ';');
      s.retorno = std::stoi(campo);
      std::getline(p, s.texto);
      passos.push_back(s);
    }
  }
}

// Every call so far, one line each.
__attribute__((visibility("default"))) const char* FalsaRegistro() {
  // The pointer leads into registro itself, so the caller must copy the text before the next
  // recorded call or new script changes it.
  std::lock_guard trava(mutexEstado);
  return registro.c_str();
}

__attribute__((visibility("default"))) int32_t ConfiguraIntSiTefInterativoEx(const char* ip, const char* empresa,
                                                                             const char* terminal, int16_t reservado,
                                                                             const char* parametros) {
  std::lock_guard trava(mutexEstado);
  // Fields are joined by "|" in argument order and the line ends in a newline, the form the other
  // recorded calls share.
  registro += "configura|" + textoOuNulo(ip) + "|" + textoOuNulo(empresa) + "|" + textoOuNulo(terminal) + "|" +
              std::to_string(reservado) + "|" + textoOuNulo(parametros) + "\n";
  return codigoConfigura;
}

__attribute__((visibility("default"))) int32_t IniciaFuncaoSiTefInterativo(int32_t funcao, const char* valor,
                                                                           const char* cupom, const char* data,
                                                                           const char* hora, const char* operador,
                                                                           const char* extra) {
  std::lock_guard trava(mutexEstado);
  registro += "inicia|" + std::to_string(funcao) + "|" + textoOuNulo(valor) + "|" + textoOuNulo(cupom) + "|" +
              textoOuNulo(data) + "|" + textoOuNulo(hora) + "|" + textoOuNulo(operador) + "|" + textoOuNulo(extra) +
              "\n";
  // The scripted code is returned whatever the arguments were; a test checks those through the
  // record.
  return codigoInicia;
}

__attribute__((visibility("default"))) int32_t ContinuaFuncaoSiTefInterativo(int32_t* comando, int32_t* campo,
                                                                             int16_t* minimo, int16_t* maximo,
                                                                             char* buffer, int16_t tamanho,
                                                                             int16_t continuar) {
  std::lock_guard trava(mutexEstado);
  // Recorded before the check for remaining steps, so calls made after the script has run out show
  // up too.
  registro += "continua|" + std::to_string(tamanho) + "|" + std::to_string(continuar) + "\n";
  // Past the last step the answer is -1 and the output arguments keep what the caller had in them.
  if (proximo >= passos.size()) return -1;
  const Passo& p = passos[proximo++];
  *comando = p.comando;
  *campo = p.campo;
  *minimo = 0;
  *maximo = 0;
  // Zeroing the whole buffer ends the text, since at most tamanho - 1 bytes are copied: with
  // tamanho 4, "abcdef" arrives as "abc" and a zero.
  std::memset(buffer, 0, static_cast<size_t>(tamanho));
  if (p.texto == "INVALIDO") {
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 can't continue one, so strict decoding fails
    // here.
    buffer[0] = static_cast<char>(0xC3);
    buffer[1] = static_cast<char>(0x28);
  } else {
    std::strncpy(buffer, p.texto.c_str(), static_cast<size_t>(tamanho) - 1);
  }
  return p.retorno;
}

#ifndef CLISITEF_SEM_FINALIZA
// Building with CLISITEF_SEM_FINALIZA leaves this symbol out, which gives a library where looking
// it up fails.
__attribute__((visibility("default"))) void FinalizaFuncaoSiTefInterativo(int16_t confirma, const char* cupom,
                                                                          const char* data, const char* hora,
                                                                          const char* extra) {
  std::lock_guard trava(mutexEstado);
  registro += "finaliza|" + std::to_string(confirma) + "|" + textoOuNulo(cupom) + "|" + textoOuNulo(data) + "|" +
              textoOuNulo(hora) + "|" + textoOuNulo(extra) + "\n";
}
#endif
}
