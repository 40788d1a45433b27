// Entry point of ZELCOR.
int main() { return 0; }
