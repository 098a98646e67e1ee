# The bundle generator's fixture, shared by the native and the Windows tests: a
# small tree, with one file added into a directory it has and one into a
# directory it lacks.
set(added "${PROJECT_SOURCE_DIR}/tests/fixtures/extra/added.txt")
vexa_add_bundle(fixture_bundle "${PROJECT_SOURCE_DIR}/tests/fixtures/tree"
                FILES "a/sub/b.txt=${added}" "n/new.txt=${added}")
