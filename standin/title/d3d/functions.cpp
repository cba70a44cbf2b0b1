#include "standin/title/d3d/functions.h"

#include <tuple>
#include <type_traits>
#include <utility>

#include "standin/title/d3d/bodies.h"
#include "standin/title/guest_memory.h"

namespace sample::d3d {
namespace {

// A call may leave anything in the argument registers, and nobody must rely on what it does leave.
void SpoilArguments(PPCContext& context) {
  constexpr uint32_t kSpoiled = 0xBADDCA11;
  for (const auto argument : kArgumentRegisters) (context.*argument).u64 = kSpoiled;
  context.f1.f64 = kSpoiled;
}

// Runs a body with the guest's calling convention. Its first parameter comes from r3: the device,
// or an object that knows its device.
template <typename Result, typename Subject, typename... Args>
void RunBody(Result (*body)(Subject, Args...), uint32_t address, PPCContext& context,
             uint8_t* base) {
  const uint32_t subject = context.r3.u32;
  const auto arguments = [&]<size_t... I>(std::index_sequence<I...>) {
    return std::tuple(GuestArgument<Args>(context, GuestView(base), I + 1)...);
  }
  (std::index_sequence_for<Args...>());

  GuestFrame frame(context, base);
  const auto run = [&](Args... values) {
    return body(Subject(frame, address, subject), values...);
  };
  uint32_t result = 0;
  if constexpr (std::is_void_v<Result>) {
    std::apply(run, arguments);
  } else {
    result = std::apply(run, arguments);
  }
  SpoilArguments(context);
  context.r3.u64 = result;
}

}  // namespace

#define SAMPLE_D3D_BODY(name, address)                                \
  extern "C" void sub_##address(PPCContext& context, uint8_t* base) { \
    RunBody(body::name, function::k##name, context, base);            \
  }
SAMPLE_D3D_FUNCTIONS(SAMPLE_D3D_BODY)

}  // namespace sample::d3d
