// The shell library gets its windows as they land.
namespace { [[maybe_unused]] int shellPlaceholder = 0; }
