// The booksets library gets its windows as they land.
namespace { [[maybe_unused]] int booksetsPlaceholder = 0; }
